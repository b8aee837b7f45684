#include "receipt/EscPos.h"

#include "platform/RawPrinterPort.h"
#include "receipt/PainterSurface.h"
#include "receipt/ReceiptLogo.h"
#include "receipt/ReceiptPrinter.h"
#include "settings/PrinterWindow.h"
#include "store/Connection.h"
#include "support/CupsQueues.h"
#include "support/EscPosListener.h"
#include "support/SalesFixture.h"
#include "ui_PrinterWindow.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::test;

namespace {

// What a test printer received, read command by command as a printer would.
struct Decoded {
    QImage image; // Format_Mono, 1 = black
    bool initialized = false;
    bool cut = false;
    bool drawerPulse = false;
    bool understood = true; // false at the first byte that is no command we send
};

Decoded decode(const QByteArray& bytes)
{
    Decoded out;
    std::vector<QByteArray> rows;
    int rowBytes = 0;
    const auto at = [&](qsizetype i) { return static_cast<uchar>(bytes.at(i)); };
    qsizetype i = 0;
    while (i < bytes.size()) {
        if (bytes.mid(i, 2) == QByteArray("\x1b\x40", 2)) {
            out.initialized = true;
            i += 2;
        } else if (bytes.mid(i, 4) == QByteArray("\x1d\x76\x30\x00", 4) && i + 8 <= bytes.size()) {
            const int width = at(i + 4) | at(i + 5) << 8;
            const int height = at(i + 6) | at(i + 7) << 8;
            if ((rowBytes && width != rowBytes) || i + 8 + qsizetype(width) * height > bytes.size()) {
                out.understood = false;
                break;
            }
            rowBytes = width;
            for (int r = 0; r < height; ++r)
                rows.push_back(bytes.mid(i + 8 + qsizetype(r) * width, width));
            i += 8 + qsizetype(width) * height;
        } else if (bytes.mid(i, 2) == QByteArray("\x1b\x64", 2) && i + 3 <= bytes.size()) {
            i += 3;
        } else if (bytes.mid(i, 3) == QByteArray("\x1d\x56\x42", 3) && i + 4 <= bytes.size()) {
            out.cut = true;
            i += 4;
        } else if (bytes.mid(i, 5) == QByteArray("\x1b\x70\x00\x19\xfa", 5)) {
            out.drawerPulse = true;
            i += 5;
        } else {
            out.understood = false;
            break;
        }
    }
    if (!rows.empty()) {
        out.image = QImage(rowBytes * 8, int(rows.size()), QImage::Format_Mono);
        out.image.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) });
        for (int y = 0; y < int(rows.size()); ++y)
            memcpy(out.image.scanLine(y), rows[y].constData(), rowBytes);
    }
    return out;
}

bool black(const QImage& image, int x, int y)
{
    return x < image.width() && y < image.height() && qGray(image.pixel(x, y)) < 128;
}

// The receipt as the preview draws it: the same layout and painter surface,
// on white paper of the printer's width at the head's resolution.
QImage previewAtHeadResolution(int widthDots, const ReceiptContent& content, const PrintOptions& options,
    Connection& db, Prompter& prompter)
{
    QImage paper(widthDots, 6000, QImage::Format_RGB32);
    paper.fill(Qt::white);
    const int dotsPerMeter = qRound(EscPos::kDotsPerInch / 0.0254);
    paper.setDotsPerMeterX(dotsPerMeter);
    paper.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&paper);
    PainterSurface surface(
        painter, PainterSurface::dotsPerUnitAt(EscPos::kDotsPerInch), QStringLiteral("宋体"));
    DatabaseLogoSource logo(db, prompter);
    LogoGeometry geometry;
    DrawReceipt(
        surface, { ReceiptTarget::Printer, options.printUnitPrice }, content, options, geometry, logo);
    return paper;
}

class ThermalPrinting : public ::testing::Test, protected OpenSales {
protected:
    QString settingsFile() const { return QDir(h.dir.path()).filePath(QStringLiteral("tillora.conf")); }
    void useThermal(const QString& address, int width = ThermalPrinter::kDots80mm)
    {
        ASSERT_TRUE(ThermalPrinter::write(settingsFile(), { ThermalPrinter::Kind::Network, address, width }));
    }
    void sell(int lines = 2)
    {
        for (int i = 0; i < lines; ++i) {
            ui().编辑框_名称->setText(QStringLiteral("mkf-麦克风%1").arg(i));
            ui().编辑框_数量->setText(QStringLiteral("2"));
            ui().编辑框_单价->setText(QStringLiteral("10"));
            window().AddSaleLine();
        }
    }
    // Sales stored beyond the one the new database comes with.
    qint64 storedSales()
    {
        const auto rows = h.dir.connect()->query(QStringLiteral("SELECT COUNT(*) FROM 销售记录"));
        return rows ? rows->front().integer(1) - 1 : -1;
    }
};

class ThermalWidths : public ThermalPrinting, public ::testing::WithParamInterface<int> { };

// The receipt comes out as the preview shows it: decoded from the raster
// bands it matches the layout drawn at the head's resolution, dot for dot but
// for a few antialiased edge pixels, on both paper widths; then the cut, and no
// drawer pulse while the drawer is off.
TEST_P(ThermalWidths, TheRasterMatchesThePreviewAndEndsWithACut)
{
    const int width = GetParam();
    EscPosListener printer;
    h.configure(QStringLiteral("打印单价"), QStringLiteral("真"));
    useThermal(printer.address(), width);
    open();
    sell(12); // tall enough for several bands
    const QString number = window().saleNumber();
    const ReceiptContent content = window().receiptContent(number);
    window().PrintReceiptButton();
    const auto jobs = printer.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    const Decoded got = decode(jobs[0]);
    ASSERT_TRUE(got.understood);
    EXPECT_TRUE(got.initialized);
    EXPECT_TRUE(got.cut);
    EXPECT_TRUE(jobs[0].endsWith(EscPos::feedAndCut()));
    EXPECT_FALSE(got.drawerPulse);
    ASSERT_EQ(got.image.width(), width);
    ASSERT_GT(got.image.height(), EscPos::kBandRows);
    EXPECT_EQ(storedSales(), 1);

    const auto db = h.dir.connect();
    const QImage preview
        = previewAtHeadResolution(width, content, h.app->session().printOptions, *db, h.prompter);
    int differ = 0;
    int inked = 0;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < width; ++x) {
            const bool want = black(preview, x, y);
            inked += want;
            differ += want != black(got.image, x, y);
        }
    EXPECT_GT(inked, 1000);
    EXPECT_LE(differ, inked / 100) << "of " << inked << " black dots";
}

INSTANTIATE_TEST_SUITE_P(
    Paper, ThermalWidths, ::testing::Values(ThermalPrinter::kDots58mm, ThermalPrinter::kDots80mm));

namespace {

class NoLogo final : public LogoSource {
public:
    void readGeometry(LogoGeometry&) override { }
    QImage loadImage() override { return {}; }
};

} // namespace

// The order number's barcode comes out of the thermal printer's raster with
// whole dots per module, and reads back (zbarimg) as the number on both widths.
TEST(ThermalOrderBarcode, TheRasterBarcodeReadsAsTheNumber)
{
    QTemporaryDir folder;
    for (const int width : { ThermalPrinter::kDots58mm, ThermalPrinter::kDots80mm }) {
        SCOPED_TRACE(width);
        ReceiptContent content;
        content.storeName = QStringLiteral("店");
        content.orderNumber = QStringLiteral("NO0000042");
        content.items.push_back(
            { QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("1.00"), QStringLiteral("1.00") });
        PrintOptions options;
        options.printOrderBarcode = true;
        LogoGeometry geometry;
        NoLogo logo;
        const Decoded got
            = decode(EscPos::receiptJob(EscPos::renderReceipt(width, content, options, geometry, logo)));
        ASSERT_TRUE(got.understood);
        const QString picture = folder.filePath(QStringLiteral("receipt%1.png").arg(width));
        ASSERT_TRUE(got.image.save(picture));
        const ToolRun run = runTool(QStringLiteral("zbarimg"), { QStringLiteral("-q"), picture });
        static const QRegularExpression symbol(QStringLiteral("^[A-Z][A-Z0-9-]*:"));
        EXPECT_EQ(run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(symbol),
            QStringList { QStringLiteral("CODE-128:NO0000042") });
    }
}

// With the drawer switched on, the pulse follows the printed sale, and the
// saved-only sale too; the receipt itself carries none.
TEST_F(ThermalPrinting, TheDrawerOpensAfterAPrintedOrSavedSaleWhenSwitchedOn)
{
    EscPosListener printer;
    h.configure(QStringLiteral("开钱箱"), QStringLiteral("真"));
    h.configure(QStringLiteral("显示打印完毕"), QStringLiteral("假"));
    h.configure(QStringLiteral("提示再次打印"), QStringLiteral("假"));
    useThermal(printer.address());
    open();
    sell();
    window().PrintReceiptButton();
    auto jobs = printer.waitForJobs(2);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_TRUE(decode(jobs[0]).cut);
    EXPECT_FALSE(decode(jobs[0]).drawerPulse);
    EXPECT_TRUE(decode(jobs[1]).drawerPulse);
    EXPECT_TRUE(decode(jobs[1]).understood);

    sell();
    window().SaveSale();
    jobs = printer.waitForJobs(3);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_TRUE(decode(jobs[2]).drawerPulse);
    EXPECT_EQ(storedSales(), 2);
    EXPECT_TRUE(h.prompter.texts().empty());
}

// A printer that takes the connection and never reads: the warning comes
// within a few seconds, the sale is stored all the same. An address nobody
// listens on: the same warning path.
TEST_F(ThermalPrinting, AStalledOrAbsentPrinterWarnsAndTheSaleIsSaved)
{
    EscPosListener jammed(false);
    useThermal(jammed.address());
    open();
    sell(300); // far more than the socket buffers hold
    QElapsedTimer timer;
    timer.start();
    window().PrintReceiptButton(); // No to printing again
    EXPECT_LT(timer.elapsed(), 6000);
    const auto texts = h.prompter.texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_TRUE(
        texts[0].startsWith(QStringLiteral("小票没有打印出来：打印机“%1”没有接收数据").arg(jammed.address())))
        << texts[0].toStdString();
    EXPECT_EQ(texts[1], QStringLiteral("小票没有打印出来，是否再次打印？"));
    EXPECT_EQ(storedSales(), 1);

    // Nobody listens on the port of a closed listener.
    quint16 closedPort = 0;
    {
        EscPosListener gone;
        closedPort = gone.port();
    }
    useThermal(QStringLiteral("127.0.0.1:%1").arg(closedPort));
    h.prompter.clear();
    sell();
    window().PrintReceiptButton();
    ASSERT_FALSE(h.prompter.texts().empty());
    EXPECT_TRUE(h.prompter.texts()[0].startsWith(QStringLiteral("小票没有打印出来：连接不上打印机")))
        << h.prompter.texts()[0].toStdString();
    EXPECT_EQ(storedSales(), 2);
}

// Opening the drawer by hand is for the administrator only; a drawer that
// cannot be reached gives a short warning.
TEST_F(ThermalPrinting, TheDrawerMenuItemIsForTheAdministrator)
{
    addUser(QStringLiteral("小王"), Session::ordinaryRole());
    EscPosListener printer;
    useThermal(printer.address());
    open(QStringLiteral("小王"));
    EXPECT_FALSE(ui().菜单_打开钱箱->isEnabled());
    ui().菜单_打开钱箱->trigger();
    EXPECT_TRUE(printer.waitForJobs(1).empty());
}

TEST_F(ThermalPrinting, TheAdministratorOpensTheDrawerByHand)
{
    EscPosListener printer;
    useThermal(printer.address());
    open();
    ASSERT_TRUE(ui().菜单_打开钱箱->isEnabled());
    ui().菜单_打开钱箱->trigger();
    const auto jobs = printer.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(decode(jobs[0]).drawerPulse);
    EXPECT_TRUE(h.prompter.texts().empty());

    useThermal(QStringLiteral("/nonexistent/lp0"));
    ASSERT_TRUE(ThermalPrinter::write(
        settingsFile(), { ThermalPrinter::Kind::Device, QStringLiteral("/nonexistent/lp0"), 576 }));
    ui().菜单_打开钱箱->trigger();
    ASSERT_EQ(h.prompter.texts().size(), 1u);
    EXPECT_TRUE(h.prompter.texts()[0].startsWith(QStringLiteral("钱箱没有打开：打不开“/nonexistent/lp0”")))
        << h.prompter.texts()[0].toStdString();
}

// The printer window offers the ESC/POS printers after the system's queues;
// the one chosen is kept in the till's settings file and chosen again when
// the window opens; a system queue saved afterwards drops it.
TEST(PrinterWindowThermal, ANetworkPrinterIsKeptInTheTillSettings)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("tillora.conf"));
    RecordingPrompter prompter;
    CupsPrinters printers;
    {
        PrinterWindow window(printers, prompter, nullptr, file);
        QComboBox* box = window.ui().组合框_打印机名称;
        ASSERT_GE(box->count(), 2);
        EXPECT_EQ(box->itemText(box->count() - 2), QStringLiteral("网络小票打印机…"));
        EXPECT_EQ(box->itemText(box->count() - 1), QStringLiteral("USB/串口小票打印机…"));
        ThermalPrinter asked;
        window.setThermalAsker([&](const ThermalPrinter& start) {
            asked = start;
            return std::optional<ThermalPrinter>(ThermalPrinter {
                start.kind, QStringLiteral("192.168.1.50:9100"), ThermalPrinter::kDots58mm });
        });
        box->setCurrentIndex(box->count() - 2);
        emit box->activated(box->count() - 2);
        EXPECT_EQ(asked.kind, ThermalPrinter::Kind::Network);
        EXPECT_EQ(box->currentText(), QStringLiteral("网络：192.168.1.50:9100，58毫米"));
        window.ui().按钮_保存->click();
    }
    QSettings stored(file, QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("printer/kind")).toString(), QStringLiteral("escpos-network"));
    EXPECT_EQ(
        stored.value(QStringLiteral("printer/address")).toString(), QStringLiteral("192.168.1.50:9100"));
    EXPECT_EQ(stored.value(QStringLiteral("printer/width")).toInt(), 384);

    PrinterWindow again(printers, prompter, nullptr, file);
    QComboBox* box = again.ui().组合框_打印机名称;
    EXPECT_EQ(box->currentText(), QStringLiteral("网络：192.168.1.50:9100，58毫米"));
    // A cancelled question changes nothing.
    again.setThermalAsker([](const ThermalPrinter&) { return std::optional<ThermalPrinter>(); });
    emit box->activated(box->count() - 1);
    EXPECT_EQ(box->itemText(box->count() - 1), QStringLiteral("USB/串口小票打印机…"));
    if (box->count() > 2) {
        box->setCurrentIndex(0);
        again.ui().按钮_保存->click();
        EXPECT_EQ(ThermalPrinter::read(file).kind, ThermalPrinter::Kind::None);
    }
}

// The address forms the port takes, and the bytes of the fixed commands.
TEST(RawPrinterPort, AddressesAndCommands)
{
    struct Case {
        const char* address;
        bool ok;
        const char* host;
        quint16 port;
    };
    for (const Case& c : { Case { "192.168.1.5", true, "192.168.1.5", 9100 },
             Case { "printer.local:9101", true, "printer.local", 9101 },
             Case { "[::1]:9100", true, "::1", 9100 }, Case { "[fe80::1]", true, "fe80::1", 9100 },
             Case { "host:0", false, "", 0 }, Case { "host:70000", false, "", 0 }, Case { "", false, "", 0 },
             Case { "a b:1", false, "", 0 } }) {
        SCOPED_TRACE(c.address);
        QString host;
        quint16 port = 0;
        ASSERT_EQ(RawPrinterPort::splitHostPort(QString::fromUtf8(c.address), &host, &port), c.ok);
        if (c.ok) {
            EXPECT_EQ(host, QString::fromUtf8(c.host));
            EXPECT_EQ(port, c.port);
        }
    }
    EXPECT_EQ(EscPos::drawerPulse(), QByteArray("\x1b\x70\x00\x19\xfa", 5));
    // A width that is no whole number of bytes: the spare bits stay white.
    QImage odd(10, 1, QImage::Format_RGB32);
    odd.fill(Qt::black);
    EXPECT_EQ(EscPos::raster(odd), QByteArray("\x1d\x76\x30\x00\x02\x00\x01\x00\xff\xc0", 10));
}

} // namespace
