/*
 * Drives RecordDetailWindow over the lines of one receipt. DetailHarness inserts, through a
 * connection of its own, a receipt with three lines, a second receipt with one line and a third
 * with none, then opens the window on a receipt ID or on none. After acting on the boxes and
 * buttons, tests compare three views: the list cells with their UserRole tags, the lines stored in
 * 销售详情, and the receipt's own totals in 销售记录. Across the tests, 添加 adds rows to the list only,
 * with tag 0. 修改 and 删除 write to the database for stored rows but touch only the list for added
 * rows. The receipt's totals stay as inserted throughout.
 */
#include "records/RecordDetailWindow.h"

#include "common/Money.h"
#include "common/Numbers.h"
#include "sales/SaleEntryPanel.h"
#include "store/Session.h"
#include "support/ControlTable.h"
#include "support/DataDir.h"
#include "support/RecordingPrompter.h"
#include "support/Seams.h"
#include "support/WindowHarness.h"
#include "ui_RecordDetailWindow.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace tillora;
using namespace tillora::test;

namespace {

// A detail line as the list shows it: 名称, 数量, 单价, 金额, 折后.
using Cells = QStringList;
// A detail line as stored: 名称, 数量, 单价, 金额, 折后, 备注.
using Stored = QStringList;

// The second line holds a quote, double quotes, a fractional quantity and a discounted amount
// below its amount. Only the first line has a remark.
const QList<Stored> kLines = {
    { QStringLiteral("可乐"), QStringLiteral("2"), QStringLiteral("3.50"), QStringLiteral("7.00"),
        QStringLiteral("7.00"), QStringLiteral("冰的") },
    { QStringLiteral("O'Neil \"薯片\""), QStringLiteral("1.5"), QStringLiteral("4.00"),
        QStringLiteral("6.00"), QStringLiteral("5.40"), QString() },
    { QStringLiteral("面包"), QStringLiteral("3"), QStringLiteral("2.00"), QStringLiteral("6.00"),
        QStringLiteral("6.00"), QString() },
};
// The receipt's own totals, 2 + 1.5 + 3 = 6.5 and 7.00 + 5.40 + 6.00 = 18.40. Tests expect them
// unchanged whatever happens to the lines.
const QString kRecordQuantity = QStringLiteral("6.5");
const QString kRecordAmount = QStringLiteral("18.40");

// Drops the sixth stored text, the remark, which the list does not show.
Cells cellsOf(const Stored& line)
{
    return line.mid(0, 5);
}

// A data directory holding one receipt with three lines and another receipt
// with a line of its own, and the window over its database.
struct DetailHarness : WindowHarness {
    DetailHarness()
    {
        session.currentRole = Session::administratorRole();
        recordId = insertRecord(QStringLiteral("170607001"), kRecordQuantity, kRecordAmount);
        for (const Stored& line : kLines)
            lineIds.push_back(insertLine(recordId, line));
        // The other receipt's line must never appear, so only lines whose 关联 is the opened receipt
        // are shown.
        otherRecordId
            = insertRecord(QStringLiteral("170607002"), QStringLiteral("1"), QStringLiteral("9.00"));
        insertLine(otherRecordId,
            { QStringLiteral("别家的"), QStringLiteral("1"), QStringLiteral("9.00"), QStringLiteral("9.00"),
                QStringLiteral("9.00"), QString() });
        emptyRecordId
            = insertRecord(QStringLiteral("170607003"), QStringLiteral("0"), QStringLiteral("0.00"));
    }

    // std::nullopt opens the window without any receipt.
    void open(std::optional<qint64> id) { window = std::make_unique<RecordDetailWindow>(services(), id); }
    void open() { open(recordId); }
    Ui::RecordDetailWindow& ui() { return window->ui(); }
    QTreeWidget* list() { return ui().超级列表框1; }
    // Making a row current is what fills the form boxes from it.
    void choose(int row) { list()->setCurrentItem(list()->topLevelItem(row)); }
    void fillForm(const QString& name, const QString& quantity, const QString& price)
    {
        ui().编辑框_名称->setText(name);
        ui().编辑框_数量->setText(quantity);
        ui().编辑框_单价->setText(price);
    }
    // Ticks the discount box as a click does and types the discount.
    void setDiscount(const QString& discount)
    {
        // Clicks only when the box is unticked, so calling this twice never unticks it.
        if (!ui().选择框_折扣->isChecked())
            ui().选择框_折扣->click();
        ui().编辑框_折扣->setText(discount);
    }

    // Writes through a connection of the test's own.
    Connection& other()
    {
        // Opened on first use and kept, so all the test's writes and reads share one connection.
        if (!second)
            second = dir.connect();
        return *second;
    }
    // Every receipt gets the same time and cashier; the ID returned is what lastInsertId reports.
    qint64 insertRecord(const QString& number, const QString& quantity, const QString& amount)
    {
        const bool ok = other().exec(
            QStringLiteral(
                "INSERT INTO 销售记录 (销售票号, 销售时间, 数量, 金额, 收银员) VALUES (?, ?, ?, ?, ?)"),
            { number, QStringLiteral("2017-06-07 09:00:00"), quantity, amount, QStringLiteral("admin") });
        EXPECT_TRUE(ok) << other().lastError().toStdString();
        return other().lastInsertId();
    }
    // line must hold all six texts, since indexes 0 to 5 are bound after the receipt ID in 关联.
    qint64 insertLine(qint64 record, const Stored& line)
    {
        const bool ok
            = other().exec(QStringLiteral("INSERT INTO 销售详情 (关联, 名称, 数量, 单价, 金额, 折后, 备注) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                { record, line[0], line[1], line[2], line[3], line[4], line[5] });
        EXPECT_TRUE(ok) << other().lastError().toStdString();
        return other().lastInsertId();
    }
    // A fatal assertion in a helper returns only from the helper, not from the calling test.
    void execute(const QString& sql) { ASSERT_TRUE(other().exec(sql)) << other().lastError().toStdString(); }

    // The receipt's lines as stored, in ID order.
    QList<Stored> stored()
    {
        QList<Stored> out;
        const auto rows = other().query(
            QStringLiteral(
                "SELECT 名称, 数量, 单价, 金额, 折后, 备注 FROM 销售详情 WHERE 关联 = ? ORDER BY ID"),
            { recordId });
        // A failed query is recorded as a test failure and yields no lines.
        EXPECT_TRUE(rows.has_value());
        for (const Row& row : rows.value_or(Rows {})) {
            Stored line;
            // Columns are read from 1 to 6 here, matching the six selected ones.
            for (int i = 1; i <= 6; ++i)
                line << row.text(i);
            out << line;
        }
        return out;
    }
    // The receipt's own quantity and amount.
    QStringList recordTotals()
    {
        const auto rows
            = other().query(QStringLiteral("SELECT 数量, 金额 FROM 销售记录 WHERE ID = ?"), { recordId });
        // Empty when the receipt row is missing or the query fails.
        return rows && !rows->empty() ? QStringList { rows->front().text(1), rows->front().text(2) }
                                      : QStringList {};
    }

    // The list's rows as cells 1 to 5, after checking that cell 0 counts from 1.
    QList<Cells> listed()
    {
        QList<Cells> out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list()->topLevelItem(i);
            // Checked inside every listed() call, so each comparison also covers the numbering.
            EXPECT_EQ(item->text(0), QString::number(i + 1));
            Cells cells;
            for (int column = 1; column <= 5; ++column)
                cells << item->text(column);
            out << cells;
        }
        return out;
    }
    // Column 0's UserRole data: the stored line's ID, or 0 for a row added and not stored.
    std::vector<qint64> tags()
    {
        std::vector<qint64> out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            out.push_back(list()->topLevelItem(i)->data(0, Qt::UserRole).toLongLong());
        return out;
    }
    // What the list shows on opening: kLines without remarks, in insert order.
    QList<Cells> listedAtStart()
    {
        QList<Cells> out;
        for (const Stored& line : kLines)
            out << cellsOf(line);
        return out;
    }

    std::unique_ptr<Connection> second;
    qint64 recordId = 0;
    qint64 otherRecordId = 0;
    qint64 emptyRecordId = 0;
    std::vector<qint64> lineIds;
    std::unique_ptr<RecordDetailWindow> window;
};

// SetUp opens the first receipt. Tests that need another receipt, role or a broken table build a
// DetailHarness themselves.
class RecordDetails : public ::testing::Test, protected DetailHarness {
protected:
    void SetUp() override { open(); }
};

using Button = QPushButton* Ui::RecordDetailWindow::*;

} // namespace

TEST_F(RecordDetails, OpensWithTheRecordsLinesCellForCell)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tillora"));
    EXPECT_EQ(window->minimumSize(), QSize(594, 511));
    EXPECT_EQ(window->maximumSize(), QSize(594, 511));
    const QStringList titles = { QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("数量"),
        QStringLiteral("单价"), QStringLiteral("金额"), QStringLiteral("折后") };
    const std::vector<int> widths = { 50, 120, 100, 100, 100, 100 };
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(list()->headerItem()->text(column), titles[column]);
        EXPECT_EQ(list()->columnWidth(column), widths[size_t(column)]);
    }
    // Only the horizontal part of the alignment is compared, so any vertical flags set by the
    // window do not matter.
    EXPECT_EQ(list()->topLevelItem(0)->textAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(list()->topLevelItem(0)->textAlignment(3) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    EXPECT_EQ(listed(), listedAtStart());
    // Each row carries the ID of the stored line it stands for.
    EXPECT_EQ(tags(), lineIds);
    // No row starts chosen, so 修改 and 删除 first ask for one.
    EXPECT_EQ(list()->currentItem(), nullptr);
    EXPECT_TRUE(prompter.calls.empty());

    EXPECT_EQ(ui().编辑框_名称->text(), QString());
    EXPECT_EQ(ui().编辑框_数量->text(), QStringLiteral("1"));
    EXPECT_EQ(ui().编辑框_单价->text(), QStringLiteral("0.00"));
    EXPECT_EQ(ui().编辑框_折扣->text(), QStringLiteral("10"));
    EXPECT_FALSE(ui().选择框_折扣->isChecked());
    EXPECT_FALSE(ui().编辑框_折扣->isEnabled());
    EXPECT_FALSE(ui().组合框_折扣->isEnabled());
    QStringList presets;
    for (int i = 0; i < ui().组合框_折扣->count(); ++i)
        presets << ui().组合框_折扣->itemText(i);
    // The drop-down holds the same presets as the sales entry panel.
    EXPECT_EQ(presets, SaleEntryPanel::discountPresets());
    EXPECT_EQ(presets.size(), 89);
    EXPECT_EQ(ui().编辑框_备注->text().count(QStringLiteral("\r\n")), 2) << "a notice of three lines";
}

TEST_F(RecordDetails, ControlsStandWhereTheFormPutsThem)
{
    const std::vector<ControlSpec> controls = {
        { "超级列表框1", QRect(5, 8, 576, 288), nullptr },
        { "标签_名称", QRect(8, 309, 48, 24), "名称：" },
        { "编辑框_名称", QRect(64, 310, 112, 19), nullptr },
        { "标签_数量", QRect(184, 309, 48, 24), "数量：" },
        { "编辑框_数量", QRect(226, 310, 46, 19), nullptr },
        { "标签_单价", QRect(284, 309, 48, 24), "单价：" },
        { "编辑框_单价", QRect(332, 310, 68, 19), nullptr },
        { "选择框_折扣", QRect(413, 309, 67, 24), "折扣：" },
        { "组合框_折扣", QRect(477, 310, 67, 20), nullptr },
        { "编辑框_折扣", QRect(478, 310, 50, 18), nullptr },
        { "标签1", QRect(8, 360, 48, 16), "备注：" },
        { "编辑框_备注", QRect(56, 352, 496, 56), nullptr },
        { "按钮_添加", QRect(32, 424, 80, 40), "添加" },
        { "按钮_修改", QRect(132, 424, 80, 40), "修改" },
        { "按钮_删除", QRect(238, 424, 80, 40), "删除" },
        { "按钮_导出", QRect(344, 424, 80, 40), "导出" },
        { "按钮_关闭", QRect(444, 424, 80, 40), "关闭" },
    };
    ASSERT_NO_FATAL_FAILURE(expectControls(*window, controls));
    expectStandsAt(*window, { 50, 50 });
    // The discount box lies over the drop-down's text, so it must be drawn above it.
    window->show();
    // The point lies inside both controls: 编辑框_折扣 spans x 478 to 528 and 组合框_折扣 x 477 to 544, with
    // y 318 within both. The line edit must be the one found there.
    EXPECT_EQ(window->childAt(QPoint(490, 318)), ui().编辑框_折扣);
}

TEST(RecordDetailWindow, OpensEmptyWithoutLinesToShow)
{
    struct Case {
        const char* what;
        std::function<std::optional<qint64>(DetailHarness&)> record;
        bool breakTable;
        std::vector<QString> messages;
    };
    // breakTable renames 销售详情 before opening, so reading the lines fails.
    const std::vector<Case> cases = {
        { "record without lines", [](DetailHarness& h) { return h.emptyRecordId; }, false, {} },
        { "record gone", [](DetailHarness&) { return 999; }, false, {} },
        // No record chosen: nothing is read, so even a missing table goes unnoticed.
        { "no record chosen", [](DetailHarness&) { return std::nullopt; }, true, {} },
        { "table unreadable", [](DetailHarness& h) { return h.recordId; }, true,
            { QStringLiteral("查询失败！") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DetailHarness h;
        if (c.breakTable)
            h.execute(QStringLiteral("ALTER TABLE 销售详情 RENAME TO 销售详情_旧"));
        // record is called on this case's harness, so it can return that harness's IDs.
        h.open(c.record(h));
        EXPECT_EQ(h.list()->topLevelItemCount(), 0);
        EXPECT_EQ(h.prompter.texts(), c.messages);
        EXPECT_TRUE(h.ui().按钮_添加->isEnabled()) << "the window stays usable";
    }
}

TEST(RecordDetailWindow, OrdinaryUsersOnlyLookAndClose)
{
    struct Case {
        QString role;
        bool actions;
    };
    // Only the exact text 管理员 enables the four actions; an empty role or a trailing space does
    // not.
    const std::vector<Case> cases = {
        { QStringLiteral("管理员"), true },
        { QStringLiteral("普通用户"), false },
        { QString(), false },
        { QStringLiteral("管理员 "), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role.toStdString());
        DetailHarness h;
        h.session.currentRole = c.role;
        h.open();
        for (QPushButton* button : { h.ui().按钮_添加, h.ui().按钮_修改, h.ui().按钮_删除, h.ui().按钮_导出 })
            EXPECT_EQ(button->isEnabled(), c.actions) << button->text().toStdString();
        EXPECT_TRUE(h.ui().按钮_关闭->isEnabled());
        EXPECT_EQ(h.listed(), h.listedAtStart()) << "everyone sees the lines";
    }
}

TEST_F(RecordDetails, ChoosingALineFillsTheBoxesAndEmptiesTheRemark)
{
    // Ticked and set before choosing, to show that choosing leaves the discount controls alone.
    setDiscount(QStringLiteral("8.5"));
    choose(1);
    EXPECT_EQ(ui().编辑框_名称->text(), kLines[1][0]);
    EXPECT_EQ(ui().编辑框_数量->text(), kLines[1][1]);
    EXPECT_EQ(ui().编辑框_单价->text(), kLines[1][2]);
    // Choosing empties the remark box rather than loading a stored remark.
    EXPECT_EQ(ui().编辑框_备注->text(), QString());
    EXPECT_TRUE(ui().选择框_折扣->isChecked()) << "the discount controls keep their state";
    EXPECT_EQ(ui().编辑框_折扣->text(), QStringLiteral("8.5"));
}

TEST_F(RecordDetails, TheDiscountBoxIsSwitchedByTheCheckBoxAndTakesThePickedItem)
{
    ui().选择框_折扣->click();
    EXPECT_TRUE(ui().编辑框_折扣->isEnabled());
    EXPECT_TRUE(ui().组合框_折扣->isEnabled());

    // Picking with the keyboard: 10, then 9.9, then 9.8.
    QTest::keyClick(ui().组合框_折扣, Qt::Key_Down);
    QTest::keyClick(ui().组合框_折扣, Qt::Key_Down);
    // Each pick is copied into 编辑框_折扣: the first Down gives 9.9 and the second 9.8.
    EXPECT_EQ(ui().编辑框_折扣->text(), QStringLiteral("9.8"));

    // The factor comes from the box over the drop-down, whatever the drop-down holds.
    ui().编辑框_折扣->setText(QStringLiteral("5"));
    fillForm(QStringLiteral("茶"), QStringLiteral("1"), QStringLiteral("10"));
    ui().按钮_添加->click();
    // The factor is the text divided by 10: 1 x 10.00 at 5 gives 5.00, the last cell of the last
    // row.
    EXPECT_EQ(listed().last().last(), QStringLiteral("5.00"));

    ui().选择框_折扣->click();
    EXPECT_FALSE(ui().编辑框_折扣->isEnabled());
    EXPECT_FALSE(ui().组合框_折扣->isEnabled());
}

TEST(RecordDetailWindow, AddPutsTheLineIntoTheListOnly)
{
    struct Case {
        QString name, quantity, price;
        std::optional<QString> discount; // ticked, with this text
        Cells expected;
    };
    // The discount text divided by 10 gives the factor: 8.5 is 0.85, 5 is 0.5, and 10 leaves the
    // amount as it is. For example 20.02 x 0.95 = 19.019 shows as 19.02, and 1.15 x 0.5 = 0.575
    // shows as 0.58.
    const std::vector<Case> cases = {
        { QStringLiteral("可乐"), QStringLiteral("2"), QStringLiteral("6"), std::nullopt,
            { QStringLiteral("可乐"), QStringLiteral("2"), QStringLiteral("6.00"), QStringLiteral("12.00"),
                QStringLiteral("12.00") } },
        // The price shows cut to the cent; the amount is the exact product
        // rounded once, as the sales window computes it: 9.999 gives 10.00.
        { QStringLiteral("糖"), QStringLiteral("3"), QStringLiteral("3.333"), std::nullopt,
            { QStringLiteral("糖"), QStringLiteral("3"), QStringLiteral("3.33"), QStringLiteral("10.00"),
                QStringLiteral("10.00") } },
        // The discount applies to the amount shown: 10.00 x 0.85.
        { QStringLiteral("糖"), QStringLiteral("3"), QStringLiteral("3.333"), QStringLiteral("8.5"),
            { QStringLiteral("糖"), QStringLiteral("3"), QStringLiteral("3.33"), QStringLiteral("10.00"),
                QStringLiteral("8.50") } },
        // 9.99 x 0.85 = 8.4915.
        { QStringLiteral("糖"), QStringLiteral("3"), QStringLiteral("3.33"), QStringLiteral("8.5"),
            { QStringLiteral("糖"), QStringLiteral("3"), QStringLiteral("3.33"), QStringLiteral("9.99"),
                QStringLiteral("8.49") } },
        // Exact where 13 significant digits are not: 370370369.97, and a cent
        // that binary floating point loses (0.1 x 3, 1.15 x 0.5 at half the price).
        { QStringLiteral("大"), QStringLiteral("3"), QStringLiteral("123456789.99"), std::nullopt,
            { QStringLiteral("大"), QStringLiteral("3"), QStringLiteral("123456789.99"),
                QStringLiteral("370370369.97"), QStringLiteral("370370369.97") } },
        { QStringLiteral("小"), QStringLiteral("3"), QStringLiteral("0.1"), std::nullopt,
            { QStringLiteral("小"), QStringLiteral("3"), QStringLiteral("0.10"), QStringLiteral("0.30"),
                QStringLiteral("0.30") } },
        { QStringLiteral("半"), QStringLiteral("1"), QStringLiteral("1.15"), QStringLiteral("5"),
            { QStringLiteral("半"), QStringLiteral("1"), QStringLiteral("1.15"), QStringLiteral("1.15"),
                QStringLiteral("0.58") } },
        { QStringLiteral("奶"), QStringLiteral("2"), QStringLiteral("10.01"), QStringLiteral("9.5"),
            { QStringLiteral("奶"), QStringLiteral("2"), QStringLiteral("10.01"), QStringLiteral("20.02"),
                QStringLiteral("19.02") } },
        { QStringLiteral("奶"), QStringLiteral("2"), QStringLiteral("10.01"), QStringLiteral("10"),
            { QStringLiteral("奶"), QStringLiteral("2"), QStringLiteral("10.01"), QStringLiteral("20.02"),
                QStringLiteral("20.02") } },
        // Text that is not a number (it cannot be typed, but a stored line may
        // hold it) counts as 0; the quantity is shown as it stands.
        { QStringLiteral("it's"), QStringLiteral("两个"), QStringLiteral("abc"), std::nullopt,
            { QStringLiteral("it's"), QStringLiteral("两个"), QStringLiteral("0.00"), QStringLiteral("0.00"),
                QStringLiteral("0.00") } },
    };
    // Each case gets a fresh harness, so the rows added by one case never reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(
            (c.name + QLatin1Char(' ') + c.quantity + QStringLiteral(" x ") + c.price).toStdString());
        DetailHarness h;
        h.open();
        if (c.discount)
            h.setDiscount(*c.discount);
        h.fillForm(c.name, c.quantity, c.price);
        h.ui().按钮_添加->click();
        // Pressed twice, to show that the same form adds a second row rather than replacing the
        // first.
        h.ui().按钮_添加->click();
        EXPECT_TRUE(h.prompter.calls.empty());
        EXPECT_EQ(h.listed(), (h.listedAtStart() + QList<Cells> { c.expected, c.expected }));
        std::vector<qint64> tags = h.lineIds;
        // Added rows carry tag 0, since no stored line stands behind them.
        tags.insert(tags.end(), { 0, 0 });
        EXPECT_EQ(h.tags(), tags);
        EXPECT_EQ(h.stored(), kLines) << "nothing is stored";
    }
}

TEST(RecordDetailWindow, AddAndModifyRefuseAnEmptyBox)
{
    struct Box {
        QLineEdit* Ui::RecordDetailWindow::*box;
        QString message;
    };
    // Tested in this order: with all three empty, the name is named.
    const std::vector<Box> boxes = {
        { &Ui::RecordDetailWindow::编辑框_名称, QStringLiteral("商品名称不能为空！") },
        { &Ui::RecordDetailWindow::编辑框_数量, QStringLiteral("数量不能为空！") },
        { &Ui::RecordDetailWindow::编辑框_单价, QStringLiteral("价格不能为空！") },
    };
    // Both buttons check the boxes in the same order.
    for (Button button : { &Ui::RecordDetailWindow::按钮_添加, &Ui::RecordDetailWindow::按钮_修改 }) {
        for (size_t i = 0; i < boxes.size(); ++i) {
            DetailHarness h;
            h.open();
            SCOPED_TRACE((h.ui().*button)->text().toStdString() + " / " + boxes[i].message.toStdString());
            // A line is chosen first, so for 修改 the only thing wrong is the empty box.
            h.choose(0);
            h.fillForm(QStringLiteral("新"), QStringLiteral("2"), QStringLiteral("5"));
            // Box i and every later box are emptied while the earlier ones stay filled. The
            // message must therefore name the first empty box in name, quantity, price order.
            for (size_t j = i; j < boxes.size(); ++j)
                (h.ui().*(boxes[j].box))->clear();
            (h.ui().*button)->click();
            expectOneMessage(h.prompter, boxes[i].message, QStringLiteral("提示"), Prompter::Icon::Error);
            EXPECT_EQ(h.listed(), h.listedAtStart());
            EXPECT_EQ(h.stored(), kLines);
        }
    }
}

TEST(RecordDetailWindow, ModifyStoresTheChosenLineAndShowsIt)
{
    struct Case {
        const char* what;
        QString quantity, price;
        std::optional<QString> discount;
        QString amount, discounted; // stored and shown
    };
    const std::vector<Case> cases = {
        // With the discount the line amount is the product to the cent, without
        // trailing zeros.
        { "1.5 x 3 at 8.5", QStringLiteral("1.5"), QStringLiteral("3"), QStringLiteral("8.5"),
            QStringLiteral("4.5"), QStringLiteral("3.83") },
        { "2 x 6 at 10", QStringLiteral("2"), QStringLiteral("6"), QStringLiteral("10"), QStringLiteral("12"),
            QStringLiteral("12.00") },
        { "3 x 3.333 at 9", QStringLiteral("3"), QStringLiteral("3.333"), QStringLiteral("9"),
            QStringLiteral("10"), QStringLiteral("9.00") },
        { "3 x 123456789.99 at 10", QStringLiteral("3"), QStringLiteral("123456789.99"), QStringLiteral("10"),
            QStringLiteral("370370369.97"), QStringLiteral("370370369.97") },
        // Without it both amounts are the product as money text, as 添加 shows them.
        { "1.5 x 3", QStringLiteral("1.5"), QStringLiteral("3"), std::nullopt, QStringLiteral("4.50"),
            QStringLiteral("4.50") },
        { "3 x 3.333", QStringLiteral("3"), QStringLiteral("3.333"), std::nullopt, QStringLiteral("10.00"),
            QStringLiteral("10.00") },
        { "not numbers", QStringLiteral("x"), QStringLiteral("y"), std::nullopt, QStringLiteral("0.00"),
            QStringLiteral("0.00") },
    };
    // Holds both kinds of quote, so the stored name must come back unchanged.
    const QString name = QStringLiteral("it's \"新品\"");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DetailHarness h;
        h.open();
        if (c.discount)
            h.setDiscount(*c.discount);
        // Chosen before filling: choosing copies the line into the boxes and would overwrite typed
        // text.
        h.choose(1);
        h.fillForm(name, c.quantity, c.price);
        h.ui().按钮_修改->click();
        EXPECT_TRUE(h.prompter.calls.empty());

        QList<Stored> stored = kLines;
        // The texts go in as typed, the price unformatted; the remark box was
        // emptied by choosing the line.
        stored[1] = { name, c.quantity, c.price, c.amount, c.discounted, QString() };
        EXPECT_EQ(h.stored(), stored);
        QList<Cells> shown = h.listedAtStart();
        // The list shows the price cut to the cent, while the stored price stays as typed. For
        // example, 3.333 is stored but shown as 3.33.
        shown[1]
            = { name, c.quantity, money::text(money::cut(money::read(c.price))), c.amount, c.discounted };
        EXPECT_EQ(h.listed(), shown);
        EXPECT_EQ(h.tags(), h.lineIds);
        // The receipt's totals are not recalculated from its lines.
        EXPECT_EQ(h.recordTotals(), (QStringList { kRecordQuantity, kRecordAmount }));
    }
}

TEST_F(RecordDetails, ModifyStoresTheRemarkBoxWithItsLineBreaks)
{
    choose(0);
    // Typed with \n; the stored remark comes back with \r\n line breaks.
    ui().编辑框_备注->setPlainText(QStringLiteral("第一行\n第二行 'x'"));
    ui().按钮_修改->click();
    EXPECT_EQ(stored()[0][5], QStringLiteral("第一行\r\n第二行 'x'"));

    // Choosing the line again empties the box; modifying then empties the remark.
    choose(1);
    choose(0);
    ui().按钮_修改->click();
    EXPECT_EQ(stored()[0][5], QString());
    EXPECT_TRUE(prompter.calls.empty());
}

TEST_F(RecordDetails, DeleteRemovesTheChosenLineAndRenumbers)
{
    choose(1);
    ui().按钮_删除->click();
    EXPECT_TRUE(prompter.calls.empty());
    EXPECT_EQ(stored(), (QList<Stored> { kLines[0], kLines[2] }));
    EXPECT_EQ(listed(), (QList<Cells> { cellsOf(kLines[0]), cellsOf(kLines[2]) }));
    EXPECT_EQ(tags(), (std::vector<qint64> { lineIds[0], lineIds[2] }));
    EXPECT_EQ(recordTotals(), (QStringList { kRecordQuantity, kRecordAmount }));

    // No line is chosen afterwards: a second click removes nothing.
    EXPECT_EQ(list()->currentItem(), nullptr);
    // Removing the row leaves no current item, so the second press is refused with a message.
    ui().按钮_删除->click();
    expectOneMessage(prompter, QStringLiteral("请选择要删除的行！"), QStringLiteral("提示："));
    EXPECT_EQ(stored(), (QList<Stored> { kLines[0], kLines[2] }));
    EXPECT_EQ(list()->topLevelItemCount(), 2);
}

// Added rows name no stored line: changing or removing them touches only the list.
TEST_F(RecordDetails, AddedRowsAreChangedAndRemovedInTheListOnly)
{
    fillForm(QStringLiteral("加的"), QStringLiteral("1"), QStringLiteral("2"));
    ui().按钮_添加->click();
    ui().按钮_添加->click();
    // Rows 3 and 4 are the two added copies; modifying row 3 changes only that one.
    choose(3);
    fillForm(QStringLiteral("改的"), QStringLiteral("2"), QStringLiteral("2.5"));
    ui().按钮_修改->click();
    const Cells added = { QStringLiteral("加的"), QStringLiteral("1"), QStringLiteral("2.00"),
        QStringLiteral("2.00"), QStringLiteral("2.00") };
    const Cells changed = { QStringLiteral("改的"), QStringLiteral("2"), QStringLiteral("2.50"),
        QStringLiteral("5.00"), QStringLiteral("5.00") };
    EXPECT_EQ(listed(), (listedAtStart() + QList<Cells> { changed, added }));
    EXPECT_EQ(stored(), kLines);

    // Row 3 is now the changed copy; deleting it leaves the unchanged one.
    choose(3);
    ui().按钮_删除->click();
    EXPECT_EQ(listed(), listedAtStart() + QList<Cells> { added });
    EXPECT_EQ(stored(), kLines);
    EXPECT_TRUE(prompter.calls.empty());
}

TEST(RecordDetailWindow, ModifyAndDeleteWithoutAChosenLineAskForOne)
{
    struct Case {
        Button button;
        QString message;
    };
    const std::vector<Case> cases = {
        { &Ui::RecordDetailWindow::按钮_修改, QStringLiteral("请选择要修改的行！") },
        { &Ui::RecordDetailWindow::按钮_删除, QStringLiteral("请选择要删除的行！") },
    };
    for (const Case& c : cases) {
        // Run both hidden and shown active, to check that the same single message comes either
        // way.
        for (const bool shown : { false, true }) {
            SCOPED_TRACE(c.message.toStdString() + (shown ? " / window shown" : ""));
            DetailHarness h;
            h.open();
            if (shown) {
                h.window->show();
                h.window->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
            }
            h.fillForm(QStringLiteral("改名"), QStringLiteral("1"), QStringLiteral("1"));
            (h.ui().*c.button)->click();
            expectOneMessage(h.prompter, c.message, QStringLiteral("提示："));
            EXPECT_EQ(h.listed(), h.listedAtStart());
            EXPECT_EQ(h.stored(), kLines);
        }
    }
}

TEST(RecordDetailWindow, FailedModifyOrDeleteReportsAndKeepsTheList)
{
    struct Case {
        const char* what;
        Button button;
        QString name;
        bool breakTable;
        QString message;
    };
    // A 51-character name makes the store fail while the table still exists.
    const std::vector<Case> cases = {
        { "modify, name too long", &Ui::RecordDetailWindow::按钮_修改, QString(51, QChar(u'汇')), false,
            QStringLiteral("数据添加失败") },
        { "modify, table gone", &Ui::RecordDetailWindow::按钮_修改, QStringLiteral("新"), true,
            QStringLiteral("数据添加失败") },
        { "delete, table gone", &Ui::RecordDetailWindow::按钮_删除, QStringLiteral("新"), true,
            QStringLiteral("数据删除失败") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DetailHarness h;
        h.open();
        h.choose(1);
        h.fillForm(c.name, QStringLiteral("9"), QStringLiteral("9"));
        // Broken after the line is chosen and the form filled, so only the write itself fails.
        if (c.breakTable)
            h.execute(QStringLiteral("ALTER TABLE 销售详情 RENAME TO 销售详情_旧"));
        (h.ui().*c.button)->click();
        expectOneMessage(h.prompter, c.message, QStringLiteral("信息："));
        EXPECT_EQ(h.listed(), h.listedAtStart());
        // With the table renamed stored() cannot read it, so the stored lines are compared only
        // when it still exists.
        if (!c.breakTable) {
            EXPECT_EQ(h.stored(), kLines);
        }
    }
}

TEST_F(RecordDetails, CloseButtonClosesTheWindow)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ui().按钮_关闭->click();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(RecordDetails, Screenshot)
{
    const QString folder = QStringLiteral(SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    setDiscount(QStringLiteral("9.5"));
    fillForm(QStringLiteral("加的"), QStringLiteral("2"), QStringLiteral("3.5"));
    ui().按钮_添加->click();
    EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/RecordDetailWindow.png")));
    // The notice as it stands when the window opens.
    DetailHarness fresh;
    // A second window, as it stands right after opening, before any row is added.
    fresh.open();
    EXPECT_TRUE(fresh.window->grab().save(folder + QStringLiteral("/RecordDetailWindow_open.png")));
}

// Numbers beyond what money can hold are refused with a message before
// anything reaches the list or the database; no inf, nan or exponent is shown.
TEST(RecordDetailWindow, AddAndModifyRefuseNumbersBeyondMoney)
{
    struct Case {
        const char* quantity;
        const char* price;
        const char* discount; // ticked with this text, or nullptr
        const char* message;
    };
    // The limits are quantity 999999, price and amount 999999999.99 and discount 1000. The product
    // 999999 x 1000.01 = 1000008999.99 passes the quantity and price checks, but the amount is
    // over. In the last case 999999 x 1000 = 999999000 fits, yet the factor of 100 / 10 = 10 makes
    // it 9999990000.
    const std::vector<Case> cases = {
        { "1", "1e308", nullptr, "单价太大，不能超过999999999.99！" },
        { "1", "1234567890123.45", nullptr, "单价太大，不能超过999999999.99！" },
        { "1", "nan", nullptr, nullptr }, // not a number: 0
        { "1000000", "1", nullptr, "数量太大，不能超过999999！" },
        { "1e300", "1", nullptr, "数量太大，不能超过999999！" },
        { "999999", "1000.01", nullptr, "金额太大，不能超过999999999.99！" },
        { "1", "5", "1e9", "折扣太大，不能超过1000！" },
        { "999999", "1000", "100", "金额太大，不能超过999999999.99！" },
    };
    for (Button button : { &Ui::RecordDetailWindow::按钮_添加, &Ui::RecordDetailWindow::按钮_修改 }) {
        for (const Case& c : cases) {
            DetailHarness h;
            h.open();
            SCOPED_TRACE((h.ui().*button)->text().toStdString() + ": " + c.quantity + " x " + c.price);
            if (c.discount)
                h.setDiscount(QString::fromUtf8(c.discount));
            // Chosen so that 修改 has a row and reaches the number checks.
            h.choose(0);
            // Set as a stored line could hold them: the boxes' input checks are passed by.
            h.fillForm(QStringLiteral("新"), QString::fromUtf8(c.quantity), QString::fromUtf8(c.price));
            (h.ui().*button)->click();
            // nan reads as 0, so no limit is exceeded and no message is shown.
            if (!c.message) {
                EXPECT_TRUE(h.prompter.calls.empty());
                continue;
            }
            expectOneMessage(
                h.prompter, QString::fromUtf8(c.message), QStringLiteral("提示"), Prompter::Icon::Error);
            EXPECT_EQ(h.listed(), h.listedAtStart());
            EXPECT_EQ(h.stored(), kLines);
        }
    }
    // Nothing that is not a plain number gets into a list cell.
    DetailHarness h;
    h.open();
    h.fillForm(QStringLiteral("新"), QStringLiteral("1"), QStringLiteral("nan"));
    h.ui().按钮_添加->click();
    const Cells added = h.listed().back();
    // The cells from 单价 onward must be plain two-decimal numbers, so nan shows as 0.00.
    for (const QString& cell : added.mid(2))
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?\\d+\\.\\d\\d$")).match(cell).hasMatch())
            << cell.toStdString();
}

// Quantity and price take a plain decimal number only: what else is typed does not arrive.
TEST_F(RecordDetails, TheNumberBoxesTakeDecimalNumbersOnly)
{
    // Each tuple gives a box, what is typed and what the box ends with. A keystroke that would
    // make the text invalid is refused: 1e5 loses the e, 1234567 stops at six digits, inf leaves
    // nothing, and in 12.5e3 the e is refused and the 3 follows.
    const std::vector<std::tuple<QLineEdit*, const char*, const char*>> cases = {
        { ui().编辑框_数量, "1e5", "15" },
        { ui().编辑框_数量, "-1.25", "-1.25" },
        { ui().编辑框_数量, "1234567", "123456" },
        { ui().编辑框_单价, "inf", "" },
        { ui().编辑框_单价, "12.5e3", "12.53" },
        { ui().编辑框_单价, "9999999999.99", "999999999.99" },
    };
    for (const auto& [box, typed, arrived] : cases) {
        // Cleared first, since the boxes start with 1 and 0.00.
        box->clear();
        QTest::keyClicks(box, QString::fromUtf8(typed));
        EXPECT_EQ(box->text(), QString::fromUtf8(arrived)) << typed;
    }
}
