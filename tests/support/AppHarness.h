#pragma once

#include "app/Application.h"
#include "platform/Printers.h"
#include "support/DataDir.h"
#include "support/RecordingPrompter.h"
#include "support/Seams.h"

#include <memory>
#include <vector>

namespace tillora::test {

// The whole program on recording seams and a temporary data directory.
struct AppHarness {
    explicit AppHarness(DataDir::Content content = DataDir::Content::NewDatabase)
        : dir(content)
    {
    }

    // Runs the start sequence; -1 when the windows are up.
    int start(const QUrl& updateUrl = {})
    {
        StartOptions options;
        options.dataDir = dataDir.isEmpty() ? dir.path() : dataDir;
        options.updateUrl = updateUrl;
        options.lockWaitMs = 0;
        options.server = server.isEmpty() ? dir.server() : server;
        options.restartArguments = { QStringLiteral("--data-dir"), options.dataDir };
        app = std::make_unique<Application>(
            prompter, clock, shell, *printers, options, [this](const QUrl& url) {
                fetched.push_back(url);
                return page;
            });
        return app->start();
    }

    // Sets configuration columns before the start, through a connection of its own.
    void configure(const QString& column, const QString& value)
    {
        const auto db = dir.connect();
        if (!db->exec(QStringLiteral("UPDATE 配置文件 SET %1=?").arg(column), { value }))
            throw std::runtime_error("configuration not written");
    }

    DataDir dir;
    // Another data folder than dir, for the start's folder checks; empty: dir.
    QString dataDir;
    // --server: the shop's database server; empty: the data folder decides.
    QString server;
    RecordingPrompter prompter;
    FixedClock clock;
    RecordingShell shell;
    // The system's printers; each test has a HOME of its own (see TestMain).
    std::unique_ptr<Printers> printers = std::make_unique<CupsPrinters>();
    // What the update check's request comes to; the address is only asked for
    // when start() is given one.
    UpdateCheck::Answer page;
    std::vector<QUrl> fetched;
    std::unique_ptr<Application> app;
};

} // namespace tillora::test
