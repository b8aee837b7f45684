/*
 * Tests for the sales report window. A harness seeds a few days of sales into a scratch database,
 * and the window, opened on the fixed clock's day, is checked against figures worked out by hand.
 * The checks cover its labels, five breakdown lists and two charts. Further tests change the date
 * range and break the query by renaming a table. Others export a workbook and read it back through
 * a Python script, print through a CUPS queue and through a listener that takes ESC/POS jobs,
 * render the thermal printout to an image, and check that only an administrator can open the
 * report from the sales window.
 */
#include "records/ReportWindow.h"

#include "receipt/EscPos.h"
#include "receipt/ReportLayout.h"
#include "support/CupsQueues.h"
#include "support/EscPosListener.h"
#include "support/Printers.h"
#include "support/SalesFixture.h"
#include "support/WindowHarness.h"
#include "ui_ReportWindow.h"
#include "ui_SalesWindow.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineSeries>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::test;

namespace {

// One detail row of a sale, with every value given as text just as it is written into the table.
struct Line {
    const char* name;
    const char* quantity;
    const char* amount;
    const char* discounted;
};

// The fixed clock's day is 2017-06-07. The shop's sales around it:
//   06-07 09:15  现金        admin  3  35.50  电源线 2 12.00/10.80, 麦克风 1 23.50/23.50
//   06-07 09:40  微信        小王   1   5.00  数据线 1 5.00/5.00
//   06-07 14:05  (none: old) admin  2  20.00  麦克风 2 20.00/20.00
//   06-06 10:00  现金        admin  1  10.00  麦克风 1 10.00/10.00   (the day before, in the chart)
//   05-01 11:00  现金        admin  1   8.00  麦克风 1 8.00/8.00     (the 30 days before the last 30)
// The day's figures by hand: 3 sales, 6 items, 60.50, after discount 59.30.
struct ReportHarness : WindowHarness {
    ReportHarness()
    {
        // The cash sale's discounted total is 10.80 + 23.50 = 34.30, which is the figure its
        // payment row shows later.
        sale("2017-06-07 09:15:00", "现金", "admin", "3", "35.50",
            { { "电源线", "2", "12.00", "10.80" }, { "麦克风", "1", "23.50", "23.50" } });
        sale("2017-06-07 09:40:00", "微信", "小王", "1", "5.00", { { "数据线", "1", "5.00", "5.00" } });
        // A null method is stored as NULL, and the report lists such sales under 未记录.
        sale("2017-06-07 14:05:00", nullptr, "admin", "2", "20.00", { { "麦克风", "2", "20.00", "20.00" } });
        sale("2017-06-06 10:00:00", "现金", "admin", "1", "10.00", { { "麦克风", "1", "10.00", "10.00" } });
        sale("2017-05-01 11:00:00", "现金", "admin", "1", "8.00", { { "麦克风", "1", "8.00", "8.00" } });
    }
    // Inserts one sale header and then its detail rows. Every header uses the same ticket number
    // 'R', so nothing here depends on ticket numbers. A failing ASSERT_TRUE returns only from this
    // helper, not from the test.
    void sale(const char* time, const char* method, const char* cashier, const char* quantity,
        const char* amount, std::initializer_list<Line> lines)
    {
        const auto db = dir.connect();
        // The payment method is bound as a null QVariant when no method is given, so the column
        // really is NULL rather than an empty string.
        ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO 销售记录 (销售票号, 销售时间, 数量, 金额, 收银员, "
                                            "付款方式) VALUES ('R', ?, ?, ?, ?, ?)"),
            { QString::fromUtf8(time), QString::fromUtf8(quantity), QString::fromUtf8(amount),
                QString::fromUtf8(cashier), method ? QVariant(QString::fromUtf8(method)) : QVariant() }));
        // The header's new id is what each detail row's 关联 column points back to.
        const qint64 id = db->lastInsertId();
        for (const Line& line : lines)
            ASSERT_TRUE(db->exec(
                QStringLiteral("INSERT INTO 销售详情 (关联, 名称, 数量, 金额, 折后) VALUES (?, ?, ?, ?, ?)"),
                { id, QString::fromUtf8(line.name), QString::fromUtf8(line.quantity),
                    QString::fromUtf8(line.amount), QString::fromUtf8(line.discounted) }));
    }
    // The settings file in the harness's directory, where the thermal-printer setting is written
    // for the window to pick up when it prints.
    QString settingsFile() const { return QDir(dir.path()).filePath(QStringLiteral("tillora.conf")); }

    FreshThreadPrinters printers;
};

// Flattens the top-level items of a tree widget into one list of cell texts per row, including the
// rank column. Child items are ignored.
std::vector<QStringList> rowsOf(const QTreeWidget* list)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->topLevelItem(i)->text(c);
        rows.push_back(cells);
    }
    return rows;
}

using Rows = std::vector<QStringList>;

TEST(ReportWindow, ShowsTheDaysFiguresBreakdownsAndCharts)
{
    ReportHarness h;
    ReportWindow window(h.services(), h.printers);
    Ui::ReportWindow& ui = window.ui();
    EXPECT_TRUE(h.prompter.calls.empty());
    EXPECT_EQ(ui.日期框_开始->date(), QDate(2017, 6, 7));
    EXPECT_EQ(ui.日期框_结束->date(), QDate(2017, 6, 7));
    EXPECT_EQ(ui.标签_笔数->text(), QStringLiteral("销售笔数：3"));
    EXPECT_EQ(ui.标签_数量->text(), QStringLiteral("商品数量：6"));
    EXPECT_EQ(ui.标签_金额->text(), QStringLiteral("销售金额：60.50"));
    EXPECT_EQ(ui.标签_折后->text(), QStringLiteral("折后金额：59.30"));

    // Payment methods are ranked by amount: 35.50, then 20.00, then 5.00.
    EXPECT_EQ(rowsOf(ui.列表_付款方式),
        (Rows { { "1", "现金", "1", "3", "35.50", "34.30" }, { "2", "未记录", "1", "2", "20.00", "20.00" },
            { "3", "微信", "1", "1", "5.00", "5.00" } }));
    // admin made the 09:15 and 14:05 sales: 3 + 2 = 5 items, 35.50 + 20.00 = 55.50, and 34.30 +
    // 20.00 = 54.30 after discount.
    EXPECT_EQ(rowsOf(ui.列表_收银员),
        (Rows { { "1", "admin", "2", "5", "55.50", "54.30" }, { "2", "小王", "1", "1", "5.00", "5.00" } }));
    // The 09:00 hour holds two sales: 3 + 1 = 4 items, 35.50 + 5.00 = 40.50, and 34.30 + 5.00 =
    // 39.30 after discount.
    EXPECT_EQ(rowsOf(ui.列表_时段),
        (Rows { { "1", "09:00-10:00", "2", "4", "40.50", "39.30" },
            { "2", "14:00-15:00", "1", "2", "20.00", "20.00" } }));
    // 麦克风 is summed over two sales: 1 + 2 = 3 items and 23.50 + 20.00 = 43.50.
    EXPECT_EQ(rowsOf(ui.列表_按金额),
        (Rows { { "1", "麦克风", "3", "43.50", "43.50" }, { "2", "电源线", "2", "12.00", "10.80" },
            { "3", "数据线", "1", "5.00", "5.00" } }));
    EXPECT_EQ(rowsOf(ui.列表_按数量).front(), (QStringList { "1", "麦克风", "3", "43.50", "43.50" }));

    // Takings by hour: 24 bars, the day's two hours filled.
    const auto* bars = qobject_cast<QBarSeries*>(window.hourChart().chart()->series().value(0));
    ASSERT_TRUE(bars);
    const QBarSet* set = bars->barSets().value(0);
    // The bar index is the hour of the day, and each bar holds discounted takings.
    ASSERT_EQ(set->count(), 24);
    EXPECT_DOUBLE_EQ(set->at(9), 39.30);
    EXPECT_DOUBLE_EQ(set->at(14), 20.00);
    // The sum matching the day's discounted total proves that no other hour holds a value.
    EXPECT_DOUBLE_EQ(set->sum(), 59.30);

    // The last 30 days (05-09 to 06-07) beside the 30 before them (04-09 to 05-08).
    const QList<QAbstractSeries*> lines = window.dayChart().chart()->series();
    // The previous period comes first and the recent period second.
    ASSERT_EQ(lines.size(), 2);
    const auto* previous = qobject_cast<QLineSeries*>(lines[0]);
    const auto* recent = qobject_cast<QLineSeries*>(lines[1]);
    ASSERT_TRUE(previous && recent);
    ASSERT_EQ(recent->count(), 30);
    ASSERT_EQ(previous->count(), 30);
    EXPECT_EQ(recent->name(), QStringLiteral("近30天（05-09 至 06-07）"));
    EXPECT_EQ(previous->name(), QStringLiteral("前30天（04-09 至 05-08）"));
    // Index 29 is 06-07 and index 28 is 06-06. In the earlier series, 04-09 plus 22 days is 05-01,
    // the day of the 8.00 sale.
    EXPECT_DOUBLE_EQ(recent->at(29).y(), 59.30);
    EXPECT_DOUBLE_EQ(recent->at(28).y(), 10.00);
    EXPECT_DOUBLE_EQ(previous->at(22).y(), 8.00);

    // The size is fixed before grabbing, so the screenshots saved under SCREENSHOT_DIR have the
    // same layout on every run.
    window.resize(1000, 660);
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/ReportWindow.png")));
    EXPECT_TRUE(window.hourChart().grab().save(folder + QStringLiteral("/ReportHourChart.png")));
    EXPECT_TRUE(window.dayChart().grab().save(folder + QStringLiteral("/ReportDayChart.png")));
}

TEST(ReportWindow, ARangeOfDaysAndItsMistakes)
{
    ReportHarness h;
    ReportWindow window(h.services(), h.printers);
    Ui::ReportWindow& ui = window.ui();
    // Moving the start back to 05-01 takes in all five sales, giving 59.30 + 10.00 + 8.00 = 77.30
    // after discount.
    ui.日期框_开始->setDate(QDate(2017, 5, 1));
    ui.按钮_统计->click();
    EXPECT_EQ(ui.标签_笔数->text(), QStringLiteral("销售笔数：5"));
    EXPECT_EQ(ui.标签_折后->text(), QStringLiteral("折后金额：77.30"));

    // A start after the end: said, and the report shown stays.
    ui.日期框_开始->setDate(QDate(2017, 6, 8));
    ui.按钮_统计->click();
    expectOneMessage(h.prompter, QStringLiteral("开始日期不能晚于结束日期！"), Prompter::defaultTitle());
    EXPECT_EQ(ui.标签_笔数->text(), QStringLiteral("销售笔数：5"));

    // A failed query empties the report, and nothing is printed or exported from it.
    h.prompter.clear();
    // Renaming the detail table makes the report's query fail the next time it runs.
    h.execute(QStringLiteral("ALTER TABLE 销售详情 RENAME TO gone"));
    ui.按钮_今天->click();
    expectOneMessage(h.prompter, QStringLiteral("查询失败！"), Prompter::defaultTitle());
    EXPECT_EQ(ui.标签_笔数->text(), QStringLiteral("销售笔数：0"));
    EXPECT_EQ(ui.列表_付款方式->topLevelItemCount(), 0);
    // The hour chart is left with a single series.
    EXPECT_EQ(window.hourChart().chart()->series().size(), 1);
    h.prompter.clear();
    // Both buttons refuse with a message of their own, recorded in the order they were clicked.
    ui.按钮_导出->click();
    ui.按钮_打印->click();
    EXPECT_EQ(h.prompter.texts(),
        (std::vector<QString> {
            QStringLiteral("没有数据可以导出！"), QStringLiteral("没有可以打印的数据！") }));
}

// The rows of a workbook as xlrd reads them.
Rows readWorkbook(const QString& path)
{
    // Runs the reader script and expects JSON holding "nrows" and "rows". The rows are keyed by
    // the row index as a string.
    const ToolRun run = runTool(
        QStringLiteral("python3"), { QStringLiteral(XLS_READER), QStringLiteral("book"), path }, 60000);
    const QJsonObject book = QJsonDocument::fromJson(run.output.toUtf8()).object();
    Rows rows;
    const QJsonObject cells = book.value(QStringLiteral("rows")).toObject();
    for (int r = 0; r < book.value(QStringLiteral("nrows")).toInt(); ++r) {
        QStringList row;
        for (const QJsonValue& cell : cells.value(QString::number(r)).toArray())
            row << cell.toArray().at(1).toString();
        // Trailing empty cells are dropped, so short rows such as the date row compare by their
        // filled cells only.
        while (!row.isEmpty() && row.back().isEmpty())
            row.removeLast();
        rows.push_back(row);
    }
    return rows;
}

TEST(ReportWindow, ExportsTheReportAsAWorkbook)
{
    ReportHarness h;
    ReportWindow window(h.services(), h.printers);
    const QString path = QDir(h.dir.path()).filePath(QStringLiteral("report.xls"));
    // The queued file answers the save dialog with this path.
    h.prompter.files.push_back(path);
    window.ui().按钮_导出->click();
    ASSERT_EQ(h.prompter.calls.size(), 2u);
    // The proposed name starts with the day as yyMMdd.
    EXPECT_EQ(h.prompter.calls[0].dialog.proposedName, QStringLiteral("170607销售报表"));
    EXPECT_EQ(h.prompter.calls[1].text, QStringLiteral("保存成功！\r\n保存在：") + path);
    // The rows are a header, the date, the totals, and then each breakdown tagged with its section
    // name. The top-ten sections leave the count column empty.
    EXPECT_EQ(readWorkbook(path),
        (Rows { { "项目", "名称", "笔数", "商品数量", "销售金额", "折后金额" }, { "日期", "2017-06-07" },
            { "合计", "", "3", "6", "60.50", "59.30" }, { "付款方式", "现金", "1", "3", "35.50", "34.30" },
            { "付款方式", "未记录", "1", "2", "20.00", "20.00" },
            { "付款方式", "微信", "1", "1", "5.00", "5.00" },
            { "收银员", "admin", "2", "5", "55.50", "54.30" }, { "收银员", "小王", "1", "1", "5.00", "5.00" },
            { "时段", "09:00-10:00", "2", "4", "40.50", "39.30" },
            { "时段", "14:00-15:00", "1", "2", "20.00", "20.00" },
            { "销售额前十", "麦克风", "", "3", "43.50", "43.50" },
            { "销售额前十", "电源线", "", "2", "12.00", "10.80" },
            { "销售额前十", "数据线", "", "1", "5.00", "5.00" },
            { "销量前十", "麦克风", "", "3", "43.50", "43.50" },
            { "销量前十", "电源线", "", "2", "12.00", "10.80" },
            { "销量前十", "数据线", "", "1", "5.00", "5.00" } }));
}

// Printers that remember the last job they took, so that its PDF can be found.
class JobRecordingPrinters final : public Printers {
public:
    // Forwards every call to FreshThreadPrinters. Only printPdf also keeps the job's title and id,
    // which waitForJobPdf needs to find the PDF that CUPS produced.
    std::optional<QStringList> names() override { return m_printers.names(); }
    QString defaultPrinter() override { return m_printers.defaultPrinter(); }
    bool setDefaultPrinter(const QString& printer) override { return m_printers.setDefaultPrinter(printer); }
    std::optional<QSizeF> defaultPaperSize(const QString& printer) override
    {
        return m_printers.defaultPaperSize(printer);
    }
    int printPdf(
        const QString& printer, const QString& pdfPath, const QString& title, QString* error) override
    {
        lastTitle = title;
        // The job id is stored and returned in the same step.
        return lastJob = m_printers.printPdf(printer, pdfPath, title, error);
    }
    int lastJob = 0;
    QString lastTitle;

private:
    FreshThreadPrinters m_printers;
};

TEST(ReportPrinting, TheReportComesOutOfTheDefaultPrinter)
{
    // Without a running CUPS scheduler there is no queue to print to, so the test is skipped.
    if (!schedulerRunning())
        GTEST_SKIP() << kNoScheduler;
    CupsUser user;
    ReportHarness h;
    JobRecordingPrinters printers;
    ASSERT_TRUE(printers.setDefaultPrinter(kQueueA));
    ReportWindow window(h.services(), printers);
    window.ui().按钮_打印->click();
    EXPECT_TRUE(h.prompter.calls.empty()) << h.prompter.texts().front().toStdString();
    ASSERT_GT(printers.lastJob, 0);
    // Waits for the PDF of this job and returns an empty string if none appears.
    const QString pdf = waitForJobPdf(kQueueA, printers.lastJob, printers.lastTitle);
    ASSERT_FALSE(pdf.isEmpty());
    // pdftotext writes the extracted text to standard output, selected by "-".
    const QString text = runTool(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") }).output;
    // The print time comes from the fixed clock. The printout writes its figures with an ASCII
    // colon, not the full-width one the window's labels use.
    for (const char* expected : { "销售报表", "日期：2017-06-07", "销售笔数:3", "折后金额:59.30", "现金",
             "未记录", "09:00-10:00", "销售额前十", "麦克风", "43.50", "打印时间：2017-06-07 09:05:03" })
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " not in\n"
                                                                << text.toStdString();
}

TEST(ReportPrinting, AThermalPrinterGetsTheReportAsARasterAndAFailureIsSaid)
{
    ReportHarness h;
    EscPosListener listener;
    // A network printer at the listener's address, 58 mm wide, which the window reads from the
    // settings when printing.
    ASSERT_TRUE(ThermalPrinter::write(
        h.settingsFile(), { ThermalPrinter::Kind::Network, listener.address(), ThermalPrinter::kDots58mm }));
    ReportWindow window(h.services(), h.printers);
    window.ui().按钮_打印->click();
    EXPECT_TRUE(h.prompter.calls.empty());
    const auto jobs = listener.waitForJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    const QByteArray& job = jobs.front();
    // The bytes that follow initialization start a raster image command, and the job ends with a
    // feed and cut.
    EXPECT_TRUE(job.startsWith(EscPos::initialize() + QByteArray("\x1d\x76\x30", 3)));
    EXPECT_TRUE(job.endsWith(EscPos::feedAndCut()));
    // 384 dots wide (48 bytes a row), and taller than a receipt's header alone.
    EXPECT_EQ(job.mid(EscPos::initialize().size() + 4, 2), QByteArray("\x30\x00", 2));
    // 48 × 600 = 28800 bytes, which means more than 600 rows of raster data.
    EXPECT_GT(job.size(), 48 * 600);

    // A printer that cannot be reached: the same warning as for a receipt.
    ASSERT_TRUE(ThermalPrinter::write(
        h.settingsFile(), { ThermalPrinter::Kind::Network, QStringLiteral("127.0.0.1:1"), 576 }));
    window.ui().按钮_打印->click();
    ASSERT_EQ(h.prompter.calls.size(), 1u);
    EXPECT_TRUE(h.prompter.calls[0].text.startsWith(QStringLiteral("报表没有打印出来：")));
    EXPECT_TRUE(h.prompter.calls[0].text.endsWith(QStringLiteral("。\n请检查打印机后再打印。")));
    EXPECT_EQ(h.prompter.calls[0].icon, Prompter::Icon::Warning);
}

// The printout as the thermal printer gets it, kept as a picture to look at.
TEST(ReportPrinting, ThePrintoutAsAPicture)
{
    ReportHarness h;
    // Builds the figures straight from the database for the single day, without a window.
    const auto figures = SalesReport::figures(h.db, QDate(2017, 6, 7), QDate(2017, 6, 7));
    ASSERT_TRUE(figures);
    ReportPrintout printout { QStringLiteral("演示店"), QDate(2017, 6, 7), QDate(2017, 6, 7),
        QStringLiteral("2017-06-07 09:05:03"), *figures, 0, 0 };
    // The drawing callback is rendered at the 58 mm dot width.
    const QImage image = EscPos::renderDocument(ThermalPrinter::kDots58mm,
        [&](ReceiptSurface& surface) { return DrawSalesReport(surface, printout); });
    EXPECT_EQ(image.width(), ThermalPrinter::kDots58mm);
    EXPECT_GT(image.height(), 600);
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + QStringLiteral("/ReportPrintout.png")));
}

TEST(ReportRole, OnlyAnAdministratorOpensTheReport)
{
    {
        OpenSales sales;
        sales.open();
        EXPECT_TRUE(sales.ui().菜单_销售报表->isEnabled());
        // The report opens as a dialog of the sales window.
        QString title;
        // A zero-delay timer runs inside the modal dialog's event loop. It records the title and
        // closes the dialog so that trigger() returns.
        QTimer::singleShot(0, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                title = dialog->windowTitle();
                dialog->close();
            }
        });
        sales.ui().菜单_销售报表->trigger();
        EXPECT_EQ(title, QStringLiteral("销售报表"));
    }
    // An ordinary user gets the menu entry disabled, and triggering a disabled QAction does
    // nothing.
    OpenSales sales;
    sales.addUser(QStringLiteral("小王"), Session::ordinaryRole());
    sales.open(QStringLiteral("小王"));
    EXPECT_FALSE(sales.ui().菜单_销售报表->isEnabled());
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            opened = true;
            dialog->close();
        }
    });
    sales.ui().菜单_销售报表->trigger();
    // Lets the queued timer run, so the test would notice a dialog if one had opened.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
}

} // namespace
