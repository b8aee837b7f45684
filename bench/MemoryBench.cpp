#include "MemoryBench.h"

#include "BenchApp.h"
#include "app/SalesWindow.h"
#include "ui_SalesWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <sqlite3.h>

namespace bench {

namespace {

constexpr int kLinesPerSale = 5;

// VmRSS of this process in kB, from /proc/self/status; -1 when it cannot be read.
long long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

// What the SQLite library holds on the heap (its page cache above all), in kB.
long long sqliteKb()
{
    return sqlite3_memory_used() / 1024;
}

// One sale as a cashier enters it: a few lines typed in, then saved.
void enterAndSaveSale(tillora::SalesWindow& window)
{
    Ui::SalesWindow& ui = window.ui();
    for (int i = 0; i < kLinesPerSale; ++i) {
        ui.编辑框_名称->setText(QStringLiteral("mkf-麦克风"));
        ui.编辑框_数量->setText(QStringLiteral("2"));
        ui.编辑框_单价->setText(QStringLiteral("10"));
        window.AddSaleLine();
    }
    window.SaveSale();
    // Let deferred deletes and queued updates run, as the event loop would between sales.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

void runMemory()
{
    std::printf("Resident memory over many sales (%d lines each, through the sales window)\n", kLinesPerSale);
    BenchApp bench;
    if (!bench.start()) {
        std::printf("  cannot start the program\n");
        return;
    }
    tillora::SalesWindow& window = *bench.app->salesWindow();
    std::printf("  %-58s %8lld kB\n", "after start", residentKb());
    std::fflush(stdout);

    QElapsedTimer timer;
    timer.start();
    long long rss100 = 0, sqlite100 = 0, rss = 0, sqlite = 0;
    for (int sale = 1; sale <= 10000; ++sale) {
        enterAndSaveSale(window);
        if (sale == 100 || sale == 1000 || sale == 10000) {
            rss = residentKb();
            sqlite = sqliteKb();
            if (sale == 100) {
                rss100 = rss;
                sqlite100 = sqlite;
            }
            std::printf(
                "  after %5d sales: resident %8lld kB, of it SQLite's heap %6lld kB, database %6lld kB "
                "(%.1f s)\n",
                sale, rss, sqlite, QFileInfo(bench.databasePath()).size() / 1024, timer.elapsed() / 1000.0);
            std::fflush(stdout); // a long run shows how far it has come
        }
    }
    // The database connection keeps a page cache of up to 64 MB: it fills as the
    // database grows, by design. The rest of the program should stay flat.
    std::printf("  growth from 100 to 10,000 sales: %.1f MB in all, %.1f MB besides SQLite's heap "
                "(target <= 5 MB)\n",
        (rss - rss100) / 1024.0, ((rss - sqlite) - (rss100 - sqlite100)) / 1024.0);
    if (bench.prompter.messages > 0)
        std::printf("  (the program showed %d messages)\n", bench.prompter.messages);
}

} // namespace bench
