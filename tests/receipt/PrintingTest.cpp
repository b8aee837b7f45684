#include "receipt/ReceiptPrinter.h"
#include "settings/PrinterWindow.h"
#include "support/CupsQueues.h"
#include "support/SalesFixture.h"
#include "ui_PrinterWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::test;

// Receipts printed through the real print server onto the PDF queues that
// scripts/start-cups sets up; what came out is read back with pdftotext.
// Every test program runs with a HOME of its own, so the default printer set
// here stays with the test.

namespace {

constexpr double kPointsPerUnit = 0.2835; // 0.1 mm in PostScript points

struct Word {
    double x, y;
    QString text;
};

std::vector<Word> wordsOf(const QString& pdf)
{
    const ToolRun run
        = runTool(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    std::vector<Word> words;
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"(-?[0-9.]+)\" yMin=\"(-?[0-9.]+)\" xMax=\"[-0-9.]+\" "
                       "yMax=\"[-0-9.]+\">([^<]*)</word>"));
    for (auto it = word.globalMatch(run.output); it.hasNext();) {
        const auto m = it.next();
        words.push_back({ m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3) });
    }
    return words;
}

class Printing : public ::testing::Test, protected OpenSales {
protected:
    void SetUp() override
    {
        if (!schedulerRunning())
            GTEST_SKIP() << kNoScheduler;
        // An order-number prefix of this test's own names its receipts' files.
        m_prefix = QStringLiteral("T%1").arg(
            QRandomGenerator::global()->bounded(100000000), 8, 10, QLatin1Char('0'));
        h.configure(QStringLiteral("单号格式"), m_prefix);
    }
    // libcups reads the server's address once: tests that change it do so before this.
    static void useQueue(const QString& queue) { ASSERT_TRUE(CupsPrinters().setDefaultPrinter(queue)); }
    void openAndSell()
    {
        open();
        ui().编辑框_名称->setText(QStringLiteral("mkf-麦克风"));
        ui().编辑框_数量->setText(QStringLiteral("2"));
        ui().编辑框_单价->setText(QStringLiteral("10"));
        window().AddSaleLine();
    }
    void pressF5()
    {
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        QTest::keyClick(ui().编辑框_名称, Qt::Key_F5);
    }
    // The number the first sale is printed and stored under: the newest stored
    // sequence (0000001) advanced once.
    QString number() const { return m_prefix + QStringLiteral("0000002"); }
    QString title() const { return QStringLiteral("receipt") + number(); }
    // The PDFs of this test's receipts in a queue's folder, waiting until count are there.
    QStringList receipts(const QString& queue, int count)
    {
        const QDir folder(queueFolder(queue));
        const QStringList pattern { QStringLiteral("job_*-%1.pdf").arg(title()) };
        QElapsedTimer timer;
        timer.start();
        QStringList found;
        while (timer.elapsed() < 20000) {
            found = folder.entryList(pattern, QDir::Files);
            if (found.size() >= count)
                break;
            QThread::msleep(100);
        }
        QThread::msleep(300); // let the last one be written out
        QStringList paths;
        for (const QString& name : folder.entryList(pattern, QDir::Files))
            paths << folder.filePath(name);
        return paths;
    }
    int savedSales()
    {
        Database db;
        h.dir.openSecondConnection(db);
        return int(
            db.query(QStringLiteral("SELECT count(*) FROM 销售记录 WHERE ID > 401"))->front().integer(1));
    }
    QString storedNumber()
    {
        Database db;
        h.dir.openSecondConnection(db);
        const auto rows = db.query(QStringLiteral("SELECT 销售票号 FROM 销售记录 WHERE ID > 401"));
        return rows && !rows->empty() ? rows->front().text(1) : QString();
    }
    static void expectAt(const std::vector<Word>& words, const QString& text, int x, int y)
    {
        const auto it
            = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == text; });
        ASSERT_NE(it, words.end()) << text.toStdString() << " is not on the receipt";
        EXPECT_NEAR(it->x, x * kPointsPerUnit, 2.0) << text.toStdString();
        EXPECT_NEAR(it->y, y * kPointsPerUnit, 3.0) << text.toStdString();
    }
    QString m_prefix;
};

} // namespace

TEST_F(Printing, F5PrintsTheReceiptWhereTheLayoutPutsItAndSavesTheSale)
{
    useQueue(kQueueA);
    openAndSell();
    pressF5();
    EXPECT_TRUE(h.prompter.calls.empty()) << h.prompter.calls.front().text.toStdString();
    EXPECT_EQ(savedSales(), 1);
    EXPECT_TRUE(window().sale().isEmpty());
    const QStringList pdfs = receipts(kQueueA, 1);
    ASSERT_EQ(pdfs.size(), 1);
    const std::vector<Word> words = wordsOf(pdfs.first());
    expectAt(words, QStringLiteral("Corvane"), 240 - 12 * 7, 10);
    // The receipt carries the number its sale is stored under, which the box
    // then shows.
    expectAt(words, QStringLiteral("单号：") + number(), 0, 80);
    EXPECT_EQ(storedNumber(), number());
    EXPECT_EQ(ui().编辑框_单号->text(), number());
    expectAt(words, QStringLiteral("名称"), 0, 180);
    expectAt(words, QStringLiteral("数量"), 165, 180);
    expectAt(words, QStringLiteral("单价"), 255, 180);
    expectAt(words, QStringLiteral("金额"), 370, 180);
    expectAt(words, QStringLiteral("麦克风"), 0, 230);
    expectAt(words, QStringLiteral("2"), 182, 230);
    expectAt(words, QStringLiteral("10.00"), 252, 230);
    expectAt(words, QStringLiteral("合计数量:2"), 0, 280);
    expectAt(words, QStringLiteral("总额:20.00"), 250, 280);
    expectAt(words, QStringLiteral("收银员:admin"), 0, 400);
}

namespace {

// What zbarimg reads from a picture, one symbol a line as "CODE-128:<data>".
QStringList barcodesIn(const QString& picture)
{
    // zbarimg's own complaints (no system bus here) come on the same output.
    static const QRegularExpression symbol(QStringLiteral("^[A-Z][A-Z0-9-]*:"));
    const ToolRun run = runTool(QStringLiteral("zbarimg"), { QStringLiteral("-q"), picture });
    return run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(symbol);
}

} // namespace

// With the switch on, the printed receipt's barcode reads back as the number
// the sale is stored under, and the text below it still comes out.
TEST_F(Printing, TheOrderBarcodeOnThePrintedReceiptReadsAsTheStoredNumber)
{
    useQueue(kQueueA);
    h.configure(QStringLiteral("打印条码"), QStringLiteral("真"));
    openAndSell();
    pressF5();
    EXPECT_TRUE(h.prompter.calls.empty());
    const QStringList pdfs = receipts(kQueueA, 1);
    ASSERT_EQ(pdfs.size(), 1);
    ASSERT_FALSE(storedNumber().isEmpty());
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString base = folder + QStringLiteral("/ReceiptWithOrderBarcode");
    // As a page printer and as a thermal printer's 8 dots a millimetre print it.
    for (const QString& dpi : { QStringLiteral("300"), QStringLiteral("203") }) {
        SCOPED_TRACE(dpi.toStdString() + " dpi");
        const QString picture = base + dpi + QStringLiteral(".png");
        QFile::remove(picture);
        const ToolRun raster = runTool(QStringLiteral("pdftoppm"),
            { QStringLiteral("-r"), dpi, QStringLiteral("-gray"), QStringLiteral("-png"),
                QStringLiteral("-singlefile"), pdfs.first(), base + dpi });
        ASSERT_EQ(raster.exitCode, 0) << raster.output.toStdString();
        EXPECT_EQ(barcodesIn(picture), QStringList { QStringLiteral("CODE-128:") + storedNumber() });
    }
    const std::vector<Word> words = wordsOf(pdfs.first());
    expectAt(words, QStringLiteral("单号：") + number(), 0, 80);
    expectAt(words, QStringLiteral("名称"), 0, 280);
    expectAt(words, QStringLiteral("麦克风"), 0, 330);
}

// Switched off, the receipt has no barcode.
TEST_F(Printing, NoOrderBarcodeWhenSwitchedOff)
{
    useQueue(kQueueA);
    openAndSell();
    pressF5();
    const QStringList pdfs = receipts(kQueueA, 1);
    ASSERT_EQ(pdfs.size(), 1);
    QTemporaryDir folder;
    const QString base = folder.filePath(QStringLiteral("receipt"));
    ASSERT_EQ(runTool(QStringLiteral("pdftoppm"),
                  { QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                      QStringLiteral("-png"), QStringLiteral("-singlefile"), pdfs.first(), base })
                  .exitCode,
        0);
    EXPECT_TRUE(barcodesIn(base + QStringLiteral(".png")).isEmpty());
}

TEST_F(Printing, PaperMarginMovesEveryXOnThePrinter)
{
    useQueue(kQueueA);
    openAndSell();
    h.app->session().printOptions.paperMargin = 30;
    pressF5();
    const QStringList pdfs = receipts(kQueueA, 1);
    ASSERT_EQ(pdfs.size(), 1);
    const std::vector<Word> words = wordsOf(pdfs.first());
    expectAt(words, QStringLiteral("Corvane"), 30 + 240 - 12 * 7, 10);
    expectAt(words, QStringLiteral("名称"), 30, 180);
    expectAt(words, QStringLiteral("20.00"), 30 + 375, 230);
}

TEST_F(Printing, TheQueueChosenInThePrinterWindowTakesTheNextReceipt)
{
    useQueue(kQueueA);
    openAndSell();
    {
        PrinterWindow printers(*h.printers, h.prompter, &window());
        QComboBox* list = printers.ui().组合框_打印机名称;
        EXPECT_EQ(list->currentText(), kQueueA);
        list->setCurrentIndex(list->findText(kQueueB));
        printers.ui().按钮_保存->click();
    }
    pressF5();
    EXPECT_EQ(receipts(kQueueB, 1).size(), 1);
    EXPECT_TRUE(
        QDir(queueFolder(kQueueA)).entryList({ QStringLiteral("job_*-%1.pdf").arg(title()) }).isEmpty());
}

TEST_F(Printing, NoticeAndReprintGiveOneCopyPerYesAndOneSavedSale)
{
    useQueue(kQueueA);
    h.configure(QStringLiteral("显示打印完毕"), QStringLiteral("真"));
    h.configure(QStringLiteral("提示再次打印"), QStringLiteral("真"));
    openAndSell();
    h.prompter.answers = { true, true, false };
    window().PrintReceiptButton();
    std::vector<QString> expected;
    for (int copy = 0; copy < 3; ++copy) {
        expected.push_back(QStringLiteral("打印完毕"));
        expected.push_back(QStringLiteral("打印完毕,是否再次打印！"));
    }
    EXPECT_EQ(h.prompter.texts(), expected);
    for (const auto& call : h.prompter.calls) {
        EXPECT_EQ(call.title, QStringLiteral("提示:"));
        EXPECT_EQ(call.owner, &window());
    }
    EXPECT_EQ(receipts(kQueueA, 3).size(), 3);
    EXPECT_EQ(savedSales(), 1);
}

// A receipt that did not come out can be printed again once the printer is
// mended: the warning is followed by the question whether to print again (the
// reprint switch is off here), and No saves the sale without a receipt.
TEST_F(Printing, AFailedPrintAsksWhetherToPrintAgainAndNoSavesTheSale)
{
    qputenv("CUPS_SERVER", QFile::encodeName(h.dir.path() + QStringLiteral("/no-cupsd.sock")));
    openAndSell();
    h.prompter.answers = { true, false };
    QElapsedTimer timer;
    timer.start();
    window().PrintReceiptButton();
    EXPECT_LT(timer.elapsed(), 6000);
    const QString warning = QStringLiteral("小票没有打印出来：连接不上打印服务。\n请检查打印机后再打印。");
    EXPECT_EQ(h.prompter.texts(),
        (std::vector<QString> { warning, QStringLiteral("小票没有打印出来，是否再次打印？"), warning,
            QStringLiteral("小票没有打印出来，是否再次打印？") }));
    EXPECT_EQ(h.prompter.calls[0].icon, Prompter::Icon::Warning);
    EXPECT_EQ(h.prompter.calls[1].kind, RecordingPrompter::Kind::Question);
    EXPECT_EQ(savedSales(), 1);
    EXPECT_EQ(storedNumber(), number());
}

TEST_F(Printing, AHungPrintServerDoesNotFreezeTheSale)
{
    // A server that takes connections and never answers.
    QTcpServer hung;
    ASSERT_TRUE(hung.listen(QHostAddress::LocalHost));
    qputenv("CUPS_SERVER", QStringLiteral("127.0.0.1:%1").arg(hung.serverPort()).toUtf8());
    openAndSell();
    QElapsedTimer timer;
    timer.start();
    window().PrintReceiptButton();
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_EQ(h.prompter.calls.size(), 2u);
    EXPECT_EQ(h.prompter.calls[0].icon, Prompter::Icon::Warning);
    EXPECT_TRUE(h.prompter.calls[0].text.contains(QStringLiteral("连接不上打印服务")));
    EXPECT_EQ(savedSales(), 1);
}

TEST_F(Printing, ARejectingQueueIsReported)
{
    // A queue of this test's own, so that other tests keep printing meanwhile.
    const QString queue = QStringLiteral("TilloraRefuses") + m_prefix;
    const ToolRun added = runTool(QStringLiteral("lpadmin"),
        { QStringLiteral("-p"), queue, QStringLiteral("-v"), QStringLiteral("cups-pdf:/") + queue,
            QStringLiteral("-P"), QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd"),
            QStringLiteral("-E") });
    ASSERT_EQ(added.exitCode, 0) << added.output.toStdString();
    runTool(QStringLiteral("cupsreject"), { queue });
    useQueue(queue);
    openAndSell();
    window().PrintReceiptButton();
    runTool(QStringLiteral("lpadmin"), { QStringLiteral("-x"), queue });
    ASSERT_EQ(h.prompter.calls.size(), 2u);
    EXPECT_EQ(h.prompter.calls[0].icon, Prompter::Icon::Warning);
    EXPECT_TRUE(h.prompter.calls[0].text.contains(queue));
    EXPECT_EQ(savedSales(), 1);
}

namespace {

// A print server that has no default printer, or that cannot be reached.
class NoDefaultPrinter final : public Printers {
public:
    explicit NoDefaultPrinter(bool reached)
        : m_reached(reached)
    {
    }
    std::optional<QStringList> names() override { return std::nullopt; }
    QString defaultPrinter() override { return {}; }
    bool setDefaultPrinter(const QString&) override { return false; }
    std::optional<QSizeF> defaultPaperSize(const QString&) override { return std::nullopt; }
    int printPdf(const QString&, const QString&, const QString&, QString*) override { return 0; }
    bool serverReached() const override { return m_reached; }

private:
    bool m_reached;
};

class NoLogo final : public LogoSource {
public:
    void readGeometry(LogoGeometry&) override { }
    QImage loadImage() override { return {}; }
};

} // namespace

// The cashier is told whether the print server could not be reached or it has
// no default printer: the one is mended at the server, the other in 打印机.
TEST(ReceiptPrinterProblems, NoPrintServerIsToldFromNoDefaultPrinter)
{
    for (const auto& [reached, problem] :
        { std::pair { true, "没有默认打印机" }, std::pair { false, "连接不上打印服务" } }) {
        NoDefaultPrinter printers(reached);
        ReceiptPrinter printer(printers);
        LogoGeometry geometry;
        NoLogo logo;
        ReceiptContent content;
        content.items.push_back(
            { QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("1.00"), QStringLiteral("1.00") });
        EXPECT_FALSE(printer.print(content, PrintOptions {}, geometry, logo, QStringLiteral("receipt")));
        EXPECT_EQ(printer.problem(), QString::fromUtf8(problem));
    }
}
