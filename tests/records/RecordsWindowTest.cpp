/*
 * Drives the sales records window through a fixture that writes sales straight into the database
 * before the program opens, then inspects the list, totals, prompts and buttons. Each test stores
 * rows with store, opens the window with openRecords, and reads results through column and totals.
 * deleteRecord, selectedRecordId and contextMenu are called on the window directly. Modal dialogs
 * are caught by a zero-delay timer that records and closes the active modal widget once a click
 * has entered its event loop. The fixture's prompter collects each message, so tests check both
 * what was said and that nothing else was.
 */
#include "records/RecordsWindow.h"

#include "records/QueryWindow.h"
#include "records/RecordDetailWindow.h"
#include "support/ControlTable.h"
#include "support/SalesFixture.h"
#include "ui_RecordsWindow.h"

#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::test;

namespace {

// One sale as written to the database, with every field kept as text so quantities and amounts
// such as 131072.01 arrive exactly as written, with no floating-point conversion in the test.
struct Sale {
    const char* number;
    const char* time;
    const char* quantity;
    const char* amount;
};

class Records : public ::testing::Test, protected OpenSales {
protected:
    // Stores sales with their lines (one line per sale) before the program starts.
    void store(const std::vector<Sale>& sales, const QString& till = QString())
    {
        // A separate connection from the fixture's directory writes the rows before openRecords,
        // so the window finds them on its first fill.
        const std::unique_ptr<Connection> dbConnection = h.dir.connect();
        Connection& db = *dbConnection;
        for (const Sale& s : sales) {
            // ASSERT in a void helper only leaves store itself, and the calling test goes on after
            // a failed insert.
            ASSERT_TRUE(db.exec(
                QStringLiteral("INSERT INTO 销售记录 (销售票号, 销售时间, 数量, 金额, 收银员, 备注, 收银台) "
                               "VALUES (?, ?, ?, ?, 'admin', '备注', ?)"),
                { QString::fromUtf8(s.number), QString::fromUtf8(s.time), QString::fromUtf8(s.quantity),
                    QString::fromUtf8(s.amount), till }));
            // The detail line is tied to its sale through lastInsertId, which gives each sale
            // exactly one line; the deletion test counts on that one-to-one link.
            ASSERT_TRUE(db.exec(
                QStringLiteral("INSERT INTO 销售详情 (关联, 名称) VALUES (?, 'x')"), { db.lastInsertId() }));
        }
    }
    // Opens the main program as the given user, then builds the records window over the same
    // database, prompter, clock, shell and session, owned by the main window.
    void openRecords(const QString& user = QStringLiteral("admin"))
    {
        open(user);
        records = std::make_unique<RecordsWindow>(
            Services { h.app->database(), h.prompter, h.clock, h.shell, h.app->session() }, &window());
    }
    Ui::RecordsWindow& r() { return records->ui(); }
    // Collects the text of column c from every top-level row in list order, so row order and
    // sequence numbers can be compared whole.
    QStringList column(int c)
    {
        QStringList out;
        for (int i = 0; i < r().超级列表框1->topLevelItemCount(); ++i)
            out << r().超级列表框1->topLevelItem(i)->text(c);
        return out;
    }
    // Quantity total first, amount total second, as the two footer labels show them.
    QStringList totals() { return { r().标签_销售数量->text(), r().标签_总金额->text() }; }
    // Row count of a table, read from the first result row through the program's own database.
    qint64 count(const char* table)
    {
        return h.app->database()
            .query(QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromUtf8(table)))
            ->front()
            .integer(1);
    }
    // Making a row current is what the window takes as a choice; it enables the details button and
    // sets selectedRecordId.
    void choose(int row) { r().超级列表框1->setCurrentItem(r().超级列表框1->topLevelItem(row)); }
    std::unique_ptr<RecordsWindow> records;
};

} // namespace

TEST_F(Records, ADayWithoutSales)
{
    openRecords();
    EXPECT_EQ(r().超级列表框1->topLevelItemCount(), 0);
    // With no rows the quantity total reads 0, while the amount total still keeps two decimals.
    EXPECT_EQ(totals(), (QStringList { QStringLiteral("0"), QStringLiteral("0.00") }));
    EXPECT_FALSE(r().按钮_查看详情->isEnabled());
    // Export stays enabled even with an empty list for an administrator.
    EXPECT_TRUE(r().按钮_导出表->isEnabled());
    EXPECT_TRUE(h.prompter.calls.empty());
}

TEST_F(Records, TheDayIsListedFromMidnightToNowNewestFirst)
{
    // The clock stands at 2017-06-07 09:05:03.
    store({ { "A1", "2017-06-07 00:00:00", "1.5", "12.5" }, { "A2", "2017-06-07 09:05:03", "1", "3" },
        { "A3", "2017-06-06 23:59:59", "9", "9" }, { "A4", "2017-06-07 09:05:04", "9", "9" },
        { "A5", "2017-06-07 08:30:00", "2", "131072.01" } });
    // A3 is one second before midnight and A4 one second after the clock, so both fall outside the
    // day; A2, at exactly the clock time, and A1, at exactly midnight, are inside.
    openRecords();
    EXPECT_EQ(column(1), (QStringList { QStringLiteral("A2"), QStringLiteral("A5"), QStringLiteral("A1") }));
    // The sequence column counts the rows as shown, 1 to 3, after sorting newest first.
    EXPECT_EQ(column(0), (QStringList { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") }));
    // Trailing zero fields are dropped: A5 at 08:30:00 loses its seconds and A1 at midnight shows
    // the date alone.
    EXPECT_EQ(column(2),
        (QStringList { QStringLiteral("2017年6月7日9时5分3秒"), QStringLiteral("2017年6月7日8时30分"),
            QStringLiteral("2017年6月7日") }));
    // Exact sums: 1.5 + 1 + 2 and 12.5 + 3 + 131072.01.
    EXPECT_EQ(totals(), (QStringList { QStringLiteral("4.5"), QStringLiteral("131087.51") }));
}

// A time's trailing zero parts are dropped from the right: zero seconds drop 秒, zero minutes and
// seconds drop 分 as well, and midnight drops the hour. Inner zeros stay when a later field is
// non-zero, as in 0时0分5秒. Text that is not a time comes back unchanged.
TEST_F(Records, TimeTexts)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        { "2016-08-18 20:55:36", "2016年8月18日20时55分36秒" },
        { "2017-06-07 09:30:00", "2017年6月7日9时30分" },
        { "2017-06-07 09:00:00", "2017年6月7日9时" },
        { "2017-06-07 00:00:00", "2017年6月7日" },
        { "2017-06-07 00:00:05", "2017年6月7日0时0分5秒" },
        { "not a time", "not a time" },
    };
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(RecordsWindow::recordTimeText(QString::fromUtf8(stored)), QString::fromUtf8(shown));
}

TEST_F(Records, OneLargeAmountTotalsExactly)
{
    // 131072 is 2^17, where a single-precision float steps in units of 1/64, so the hundredths of
    // 131072.01 only survive exact summing.
    store({ { "B1", "2017-06-07 08:00:00", "1", "131072.01" } });
    openRecords();
    EXPECT_EQ(totals(), (QStringList { QStringLiteral("1"), QStringLiteral("131072.01") }));
}

TEST_F(Records, SearchByOrderNumberAcrossDays)
{
    store({ { "1706070000001", "2017-06-07 08:00:00", "1", "1" },
        { "1601010000011", "2016-01-01 08:00:00", "2", "2" },
        { "1706070000200", "2017-06-07 08:10:00", "4", "4" } });
    openRecords();
    r().编辑框_查单号->setText(QStringLiteral("0001"));
    r().按钮_搜索->click();
    // 1608180000001 is not stored here, so it comes from the fixture's data. The totals include
    // it: 4 less the stored 1+2 leaves quantity 1, and 13.00 less 3 leaves 10.00.
    EXPECT_EQ(column(1),
        (QStringList { QStringLiteral("1608180000001"), QStringLiteral("1706070000001"),
            QStringLiteral("1601010000011") }));
    EXPECT_EQ(totals(), (QStringList { QStringLiteral("4"), QStringLiteral("13.00") }));
    // An empty search box gives a prompt instead of a search.
    r().编辑框_查单号->clear();
    r().按钮_搜索->click();
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("内容不能为空！") });
}

TEST_F(Records, DeletingTakesTheLinesRenumbersAndUpdatesTheTotals)
{
    store({ { "C1", "2017-06-07 08:00:00", "1", "1" }, { "C2", "2017-06-07 08:01:00", "2", "2" },
        { "C3", "2017-06-07 08:02:00", "4", "4" } });
    openRecords();
    // With no current row, deleteRecord asks for a row. Its title carries a colon, unlike the
    // permission prompt's 提示 below.
    r().超级列表框1->setCurrentItem(nullptr);
    records->deleteRecord();
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("请选择要删除的行！") });
    EXPECT_EQ(h.prompter.calls[0].title, QStringLiteral("提示："));

    // Taken before the delete so the check can show that exactly the chosen sale's one detail line
    // goes with it.
    const qint64 lines = count("销售详情");
    choose(1); // C2
    EXPECT_TRUE(r().按钮_查看详情->isEnabled());
    records->deleteRecord();
    EXPECT_EQ(column(1), (QStringList { QStringLiteral("C3"), QStringLiteral("C1") }));
    EXPECT_EQ(column(0), (QStringList { QStringLiteral("1"), QStringLiteral("2") }));
    // After removing C2 the totals are 1+4: quantity 5 and amount 5.00. The two remaining rows are
    // renumbered 1 and 2.
    EXPECT_EQ(totals(), (QStringList { QStringLiteral("5"), QStringLiteral("5.00") }));
    EXPECT_EQ(count("销售详情"), lines - 1);
    EXPECT_EQ(
        h.app->database().query(QStringLiteral("SELECT * FROM 销售记录 WHERE 销售票号='C2'"))->size(), 0u);
}

TEST_F(Records, OrdinaryUsersCannotDeleteExportOrReset)
{
    // 小王 gets the 普通用户 role, which the window treats as not administrator.
    addUser(QStringLiteral("小王"), QStringLiteral("普通用户"));
    store({ { "D1", "2017-06-07 08:00:00", "1", "1" } });
    openRecords(QStringLiteral("小王"));
    EXPECT_FALSE(r().按钮_导出表->isEnabled());
    EXPECT_FALSE(r().按钮_管理数据->isEnabled());
    choose(0);
    records->deleteRecord();
    ASSERT_EQ(h.prompter.calls.size(), 1u);
    EXPECT_EQ(h.prompter.calls[0].text, QStringLiteral("只有管理员才有删除权限！"));
    EXPECT_EQ(h.prompter.calls[0].title, QStringLiteral("提示"));
    // The permission prompt is owned by the records window, so it appears over that window rather
    // than the main one.
    EXPECT_EQ(h.prompter.calls[0].owner, records.get());
    EXPECT_EQ(r().超级列表框1->topLevelItemCount(), 1);
}

TEST_F(Records, ARefillKeepsTheChosenRecordForTheDetails)
{
    store({ { "E1", "2017-06-07 08:00:00", "1", "1" } });
    openRecords();
    choose(0);
    // The id is kept apart from the list's rows, as the empty refill below shows.
    const auto chosen = records->selectedRecordId();
    ASSERT_TRUE(chosen.has_value());
    r().编辑框_查单号->setText(QStringLiteral("999"));
    r().按钮_搜索->click();
    EXPECT_EQ(r().超级列表框1->topLevelItemCount(), 0);
    // A search that lists nothing keeps the earlier choice, and the details button stays enabled
    // for it.
    EXPECT_EQ(records->selectedRecordId(), chosen);
    EXPECT_TRUE(r().按钮_查看详情->isEnabled());
}

TEST_F(Records, FailedQueryShowsAnEmptyList)
{
    openRecords();
    // Renaming the sales table makes the window's next query fail.
    ASSERT_TRUE(h.app->database().exec(QStringLiteral("ALTER TABLE 销售记录 RENAME TO gone")));
    r().编辑框_查单号->setText(QStringLiteral("1"));
    r().按钮_搜索->click();
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("查询失败！") });
    // After a failed query the totals fall back to 0 and 0.00, the same as for an empty day.
    EXPECT_EQ(totals(), (QStringList { QStringLiteral("0"), QStringLiteral("0.00") }));
}

TEST_F(Records, DetailsAndQueryOpenModalAndTheMenuOffersBoth)
{
    store({ { "F1", "2017-06-07 08:00:00", "1", "1" } });
    openRecords();
    EXPECT_EQ(records->contextMenu().actions().size(), 2);
    EXPECT_EQ(records->contextMenu().actions().at(0)->text(), QStringLiteral("查看详情"));
    EXPECT_EQ(records->contextMenu().actions().at(1)->text(), QStringLiteral("删除记录"));
    // click() blocks inside the dialog's own event loop. The zero timer fires there, records the
    // class of the active modal widget and closes it, so click returns.
    for (QPushButton* button : { r().按钮_查看详情, r().按钮_查询 }) {
        choose(0);
        QString opened;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            opened = dialog ? QString::fromUtf8(dialog->metaObject()->className()) : QString();
            if (dialog)
                dialog->close();
        });
        button->click();
        EXPECT_FALSE(opened.isEmpty()) << button->objectName().toStdString();
        // A new dialog must open on top; the records window itself being the active modal widget
        // would mean nothing opened.
        EXPECT_NE(opened, QStringLiteral("tillora::RecordsWindow"));
    }
    // SCREENSHOT_DIR is a build-defined path; mkpath creates it so the save below can succeed on a
    // clean build.
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(records->grab().save(folder + QStringLiteral("/RecordsWindow.png")));
}

TEST_F(Records, TheSalesMenuOpensTheWindowModal)
{
    // Opens only the main window; the records window here comes from the menu, not from
    // openRecords.
    open();
    bool modal = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        // inherits matches subclasses as well, so any window derived from RecordsWindow counts as
        // modal here.
        modal = dialog && dialog->inherits("tillora::RecordsWindow");
        if (dialog)
            dialog->close();
    });
    ui().菜单_统计销售->trigger();
    EXPECT_TRUE(modal);
}

TEST_F(Records, ControlsStandWhereTheFormPutsThem)
{
    openRecords();
    EXPECT_EQ(records->size(), QSize(593, 703));
    EXPECT_EQ(records->windowTitle(), QStringLiteral("Tillora"));
    const std::vector<ControlSpec> controls = {
        { "按钮_查询", QRect(8, 13, 88, 43), "查询" },
        { "按钮_查看详情", QRect(90, 13, 88, 43), "查看详情" },
        { "按钮_导出表", QRect(172, 13, 88, 43), "导出表" },
        { "按钮_管理数据", QRect(256, 13, 88, 43), "数据初始化" },
        { "分组框1", QRect(360, 10, 217, 43), "按单号快速查找" },
        { "编辑框_查单号", QRect(8, 14, 136, 24) },
        { "按钮_搜索", QRect(160, 13, 50, 24), "搜索" },
        { "超级列表框1", QRect(5, 72, 574, 552) },
        { "外形框1", QRect(5, 624, 574, 40) },
        { "标签1", QRect(13, 8, 56, 24), "销售总量：" },
        { "标签_销售数量", QRect(75, 8, 154, 24), "0" },
        { "标签2", QRect(245, 8, 54, 24), "总金额：" },
        { "标签_总金额", QRect(304, 8, 232, 24), "0.00" },
    };
    // The fatal-failure check stops the test at the first missing or misplaced control instead of
    // checking parents of controls that are absent.
    ASSERT_NO_FATAL_FAILURE(expectControls(*records, controls));
    expectStandsAt(*records, { 50, 50 });
    EXPECT_EQ(r().编辑框_查单号->parentWidget(), r().分组框1);
    EXPECT_EQ(r().按钮_搜索->parentWidget(), r().分组框1);
    EXPECT_EQ(r().标签_总金额->parentWidget(), r().外形框1);
    const QStringList titles { QStringLiteral("序号"), QStringLiteral("销售票号"), QStringLiteral("销售时间"),
        QStringLiteral("数量"), QStringLiteral("金额"), QStringLiteral("收银员"), QStringLiteral("备注") };
    const std::vector<int> widths { 50, 90, 126, 50, 80, 60, 115 };
    // The till's column follows, hidden while the sales listed come from one till.
    ASSERT_EQ(r().超级列表框1->columnCount(), titles.size() + 1);
    EXPECT_TRUE(r().超级列表框1->isColumnHidden(titles.size()));
    for (int c = 0; c < titles.size(); ++c) {
        EXPECT_EQ(r().超级列表框1->headerItem()->text(c), titles[c]);
        EXPECT_EQ(r().超级列表框1->columnWidth(c), widths[size_t(c)]) << "column " << c;
    }
}

// Where the shop's tills share one database, the list names the till of each
// sale once the sales listed come from more than one; the search lists the
// whole shop's sales.
TEST_F(Records, TheTillOfEachSaleShowsWhenSeveralTillsSold)
{
    // Three separate store calls, because a till is given per call.
    store({ { "A1", "2017-06-07 08:00:00", "1", "1" } }, QStringLiteral("收银台1"));
    store({ { "A2", "2017-06-07 09:00:00", "2", "2" } }, QStringLiteral("收银台2"));
    store({ { "B3", "2017-06-05 09:00:00", "3", "3" } }, QStringLiteral("收银台2"));
    openRecords();
    QTreeWidget* list = r().超级列表框1;
    // A1 and A2 come from different tills on the listed day, so the till column shows. B3, from
    // 06-05, lies outside the day and is not in the totals 1+2.
    EXPECT_FALSE(list->isColumnHidden(7));
    EXPECT_EQ(list->headerItem()->text(7), QStringLiteral("收银台"));
    EXPECT_EQ(column(7), (QStringList { QStringLiteral("收银台2"), QStringLiteral("收银台1") }));
    EXPECT_EQ(totals(), (QStringList { QStringLiteral("3"), QStringLiteral("3.00") }));
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    EXPECT_TRUE(records->grab().save(QStringLiteral(SCREENSHOT_DIR "/RecordsWindowTills.png")));

    // One till's sales alone: the list looks as a single till's does.
    r().编辑框_查单号->setText(QStringLiteral("3"));
    // The search crosses days and 3 matches only B3, whose single till hides column 7 again.
    r().按钮_搜索->click();
    EXPECT_EQ(column(1), (QStringList { QStringLiteral("B3") }));
    EXPECT_TRUE(list->isColumnHidden(7));
}

// Deleting one record must not hand the next 删除记录 a row nobody chose.
TEST_F(Records, ASecondDeleteInARowAsksForARow)
{
    store({ { "G1", "2017-06-07 08:00:00", "1", "1" }, { "G2", "2017-06-07 08:01:00", "2", "2" },
        { "G3", "2017-06-07 08:02:00", "4", "4" } });
    openRecords();
    choose(1); // G2
    records->deleteRecord();
    // After a delete, the current item, selection, details button and stored id are all cleared
    // together.
    EXPECT_EQ(r().超级列表框1->currentItem(), nullptr);
    EXPECT_TRUE(r().超级列表框1->selectedItems().isEmpty());
    EXPECT_FALSE(r().按钮_查看详情->isEnabled()) << "the deleted record is not offered for the details";
    EXPECT_FALSE(records->selectedRecordId().has_value());

    // With nothing chosen, the second delete only prompts, and the database still holds G1 and G3.
    records->deleteRecord();
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("请选择要删除的行！") });
    EXPECT_EQ(column(1), (QStringList { QStringLiteral("G3"), QStringLiteral("G1") }));
    EXPECT_EQ(
        h.app->database().query(QStringLiteral("SELECT * FROM 销售记录 WHERE 销售票号 LIKE 'G%'"))->size(),
        2u);

    // A row chosen afterwards is deleted as before.
    choose(0);
    EXPECT_TRUE(r().按钮_查看详情->isEnabled());
    records->deleteRecord();
    EXPECT_EQ(column(1), (QStringList { QStringLiteral("G1") }));
}

// Enter in a box of the records windows presses no button: none of them has
// Enter as an action.
TEST_F(Records, EnterPressesNoButton)
{
    store({ { "H1", "2017-06-07 08:00:00", "1", "1" } });
    openRecords();
    records->show();
    // Closes whatever window Enter might open, so that the test goes on to report it.
    QString opened;
    // A repeating timer instead of a single shot, because Enter is pressed twice and either key
    // might open a dialog. The records window itself, shown modelessly here, is skipped.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget(); dialog && dialog != records.get()) {
            opened = QString::fromUtf8(dialog->metaObject()->className());
            dialog->close();
        }
    });
    closer.start(10);
    // The text is set with setText rather than typed, so the two Enter keys below come without
    // scanned input and must start no search.
    r().编辑框_查单号->setText(QStringLiteral("1"));
    r().编辑框_查单号->setFocus();
    QTest::keyClick(r().编辑框_查单号, Qt::Key_Return);
    QTest::keyClick(r().编辑框_查单号, Qt::Key_Enter);
    // qWait runs the event loop long enough for the 10 ms closer to act at least once.
    QTest::qWait(50);
    closer.stop();
    EXPECT_TRUE(opened.isEmpty()) << opened.toStdString();
    EXPECT_TRUE(records->isVisible());
    // The list still holds its one sale, so neither key searched or refilled it.
    EXPECT_EQ(r().超级列表框1->topLevelItemCount(), 1) << "no search either";

    choose(0);
    // Query and details windows are built directly, with records as parent, only to inspect their
    // buttons.
    QueryWindow query(Services { h.app->database(), h.prompter, h.clock, h.shell, h.app->session() },
        *records, records.get());
    RecordDetailWindow details(Services { h.app->database(), h.prompter, h.clock, h.shell, h.app->session() },
        records->selectedRecordId(), records.get());
    for (QWidget* window : std::initializer_list<QWidget*> { records.get(), &query, &details }) {
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            SCOPED_TRACE(button->objectName().toStdString());
            // In a dialog Qt makes push buttons auto-default, so Enter would press one; each
            // button must have both autoDefault and default off.
            EXPECT_FALSE(button->autoDefault());
            EXPECT_FALSE(button->isDefault());
        }
    }
    EXPECT_TRUE(h.prompter.calls.empty());
}

// A three-line remark keeps its row one line high, and the 13-digit order
// number and the long times are shown whole.
TEST_F(Records, RowsAreOneLineHighAndColumnsFitTheirWidestCell)
{
    // The remark mixes a CRLF and a bare LF, so both kinds of break are covered.
    const QString remark = QStringLiteral("第一行\r\n第二行\n第三行");
    store({ { "1706070000123", "2017-06-07 08:58:59", "1", "1" },
        { "1706070000124", "2017-06-07 08:59:59", "1234567.5", "12345678.90" } });
    {
        const std::unique_ptr<Connection> dbConnection = h.dir.connect();
        Connection& db = *dbConnection;
        ASSERT_TRUE(db.exec(
            QStringLiteral("UPDATE 销售记录 SET 备注 = ? WHERE 销售票号 = '1706070000124'"), { remark }));
    }
    openRecords();
    records->show();
    QTreeWidget* list = r().超级列表框1;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    QTreeWidgetItem* first = list->topLevelItem(0);
    ASSERT_EQ(first->text(1), QStringLiteral("1706070000124"));
    // Only the display is one line high; the cell text itself keeps both breaks.
    EXPECT_EQ(first->text(6), remark) << "the cell keeps the whole text, for the export";
    EXPECT_EQ(first->toolTip(6), remark);
    // The other row's one-line remark 备注 gets no tooltip.
    EXPECT_TRUE(list->topLevelItem(1)->toolTip(6).isEmpty());

    const int line = list->fontMetrics().lineSpacing();
    for (int row = 0; row < 2; ++row)
        EXPECT_LT(list->visualItemRect(list->topLevelItem(row)).height(), 2 * line) << "row " << row;

    // A view cuts a cell's text when it does not fit between the margins.
    const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < list->columnCount(); ++column) {
            if (list->isColumnHidden(column))
                continue;
            QString shown = list->topLevelItem(row)->text(column);
            // Breaks are measured as spaces, since the row shows the remark on one line.
            shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
            EXPECT_GE(list->columnWidth(column), list->fontMetrics().horizontalAdvance(shown) + margins)
                << "row " << row << ", column " << column << ": " << shown.toStdString();
        }
    }
    // A column wide enough keeps its width.
    EXPECT_EQ(list->columnWidth(0), 50);

    // The widths follow each refill, never below the form's.
    r().编辑框_查单号->setText(QStringLiteral("999"));
    // 999 matches no order number, so the empty list sends every width back to the form's values.
    r().按钮_搜索->click();
    // (The last column stretches to the list's edge.)
    const std::vector<int> widths { 50, 90, 126, 50, 80, 60 };
    for (int c = 0; c < int(widths.size()); ++c)
        EXPECT_EQ(list->columnWidth(c), widths[size_t(c)]) << "column " << c;
}

// A receipt's order-number barcode scanned into the search box searches at
// once, whatever the box held; Enter typed by hand still does nothing.
TEST_F(Records, AScannedOrderNumberIsSearchedAtOnce)
{
    // Three sales of one day, so all are listed before the scans.
    store({ { "20170607000001", "2017-06-07 08:00:00", "1", "1" },
        { "20170607000002", "2017-06-07 08:10:00", "2", "2" },
        { "NO0000003", "2017-06-07 08:20:00", "3", "3" } });
    openRecords();
    records->show();
    ASSERT_EQ(r().超级列表框1->topLevelItemCount(), 3);
    QLineEdit* box = r().编辑框_查单号;
    box->setFocus();
    // keyClicks with no delay types the digits back to back, the way a scanner sends them; the
    // Return that follows searches at once.
    QTest::keyClicks(box, QStringLiteral("20170607000002"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(column(1), QStringList { QStringLiteral("20170607000002") });
    EXPECT_EQ(totals(), (QStringList { QStringLiteral("2"), QStringLiteral("2.00") }));
    // The next scan replaces the last one; a fixed prefix with letters, which
    // the box takes from no hand, comes through whole.
    QTest::keyClicks(box, QStringLiteral("NO0000003"));
    // Keypad Enter ends a scan the same way as Return.
    QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(box->text(), QStringLiteral("NO0000003"));
    EXPECT_EQ(column(1), QStringList { QStringLiteral("NO0000003") });
    // By hand: the keys land in the box and Enter searches nothing.
    box->clear();
    // A 60 ms delay between keys makes this typing by hand. Its Return leaves the list as the last
    // scan left it, and brings no prompt.
    QTest::keyClicks(box, QStringLiteral("20170607000001"), Qt::NoModifier, 60);
    QTest::keyClick(box, Qt::Key_Return, Qt::NoModifier, 60);
    EXPECT_EQ(box->text(), QStringLiteral("20170607000001"));
    EXPECT_EQ(column(1), QStringList { QStringLiteral("NO0000003") });
    EXPECT_TRUE(h.prompter.calls.empty());
}
