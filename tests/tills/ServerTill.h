#pragma once

#include "app/SalesWindow.h"
#include "platform/Printers.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "support/AppHarness.h"
#include "support/PgScratch.h"
#include "ui_SalesWindow.h"

#include <QSettings>
#include <stdexcept>

namespace tillora::test {

// A printer that takes every job and keeps its title: the receipt's title is
// "receipt" and the order number it carries.
class RecordingPrinters final : public Printers {
public:
    std::optional<QStringList> names() override { return QStringList { QStringLiteral("till-printer") }; }
    QString defaultPrinter() override { return QStringLiteral("till-printer"); }
    bool setDefaultPrinter(const QString&) override { return true; }
    std::optional<QSizeF> defaultPaperSize(const QString&) override { return QSizeF(80, 200); }
    int printPdf(const QString&, const QString&, const QString& title, QString*) override
    {
        titles.push_back(title);
        return int(titles.size());
    }
    QStringList titles;
};

// Makes the scratch database ready for the tills, and logs the user admin in
// at the start with order numbers of the date and seven digits.
inline void prepareShop(const ScratchDatabase& scratch)
{
    ServerConnection db;
    if (!db.open(scratch.conninfo()) || Schema::prepareServer(db) != Schema::ServerState::Ready
        || !db.exec(QStringLiteral("UPDATE 配置文件 SET 直接登录='1', 用户登录='admin', 全局单号格式='2'")))
        throw std::runtime_error("shop not prepared: " + db.lastError().toStdString());
}

// A till program whose tillora.conf names the server and the till.
struct ServerTill {
    ServerTill(const QString& conninfo, const QString& till)
        : h(DataDir::Content::Empty)
    {
        QSettings conf(h.dir.path() + QStringLiteral("/tillora.conf"), QSettings::IniFormat);
        conf.setValue(QStringLiteral("server"), conninfo);
        conf.setValue(QStringLiteral("till"), till);
        conf.sync();
        auto recording = std::make_unique<RecordingPrinters>();
        printers = recording.get();
        h.printers = std::move(recording);
    }
    void open()
    {
        if (h.start() != -1 || !h.app->salesWindow())
            throw std::runtime_error("sales window did not open");
    }
    SalesWindow& window() { return *h.app->salesWindow(); }
    Ui::SalesWindow& ui() { return window().ui(); }
    void add(const QString& name, const QString& quantity, const QString& price)
    {
        ui().编辑框_名称->setText(name);
        ui().编辑框_数量->setText(quantity);
        ui().编辑框_单价->setText(price);
        window().AddSaleLine();
    }

    AppHarness h;
    RecordingPrinters* printers = nullptr;
};

} // namespace tillora::test
