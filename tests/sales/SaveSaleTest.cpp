/*
 * Drives the sales window through its boxes and buttons to check saving a sale: what the record
 * and line rows hold, how the sale number advances, and what a failed or refused save keeps. It
 * also checks which users and settings change that. Settings go in through h.configure before
 * open(), lines are typed with add, and the database is read through a separate connection. The
 * database starts with one record and one line row, so records with ID above 401 are the ones a
 * test stored.
 */
#include "support/Refusals.h"
#include "support/SalesFixture.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::test;

namespace {

class Saving : public ::testing::Test, protected OpenSales {
protected:
    // Types one entry into the name, quantity and price boxes and adds it as a line, with whatever
    // discount choice is set at that moment.
    void add(const QString& name, const QString& quantity, const QString& price)
    {
        ui().编辑框_名称->setText(name);
        ui().编辑框_数量->setText(quantity);
        ui().编辑框_单价->setText(price);
        window().AddSaleLine();
    }
    // Opens a fresh connection on every call, so reads see what the window's own connection
    // committed. A failing query yields an empty Rows rather than an error, which makes a wrong
    // SQL text look like no rows.
    Rows rows(const QString& sql)
    {
        const std::unique_ptr<Connection> dbConnection = h.dir.connect();
        Connection& db = *dbConnection;
        return db.query(sql).value_or(Rows {});
    }
};

} // namespace

TEST_F(Saving, TwoLinesAreStoredWithTheAdvancedNumber)
{
    const QString remark = QStringLiteral("第一行 \r\n第二行");
    h.configure(QStringLiteral("备注"), remark);
    open();
    // The discount is on only for the first line: 3 x 10 at 9.5 gives 30.00 and 28.50. It is then
    // switched off, so the second line, 2 x 6, stays at 12.00.
    ui().选择框_折扣->click();
    ui().组合框_折扣->setEditText(QStringLiteral("9.5"));
    add(QStringLiteral("mkf-麦克风"), QStringLiteral("3"), QStringLiteral("10"));
    ui().选择框_折扣->click();
    add(QStringLiteral("it's-\"电源线\""), QStringLiteral("2"), QStringLiteral("6"));
    // The time shown is not what is stored: the clock of the moment of saving is.
    ui().选择框_修改时间->click();
    ui().编辑框_时间->setText(QStringLiteral("1999-01-01  00:00:00"));
    h.clock.time = QDateTime(QDate(2017, 6, 7), QTime(0, 0, 0));
    // After save-only, the number box shows the number used, and the list and total labels are
    // empty.
    ui().按钮_仅保存小票->click();

    EXPECT_TRUE(h.prompter.calls.empty());
    EXPECT_EQ(ui().编辑框_单号->text(), QStringLiteral("0000000000002"));
    EXPECT_EQ(ui().超级列表框1->topLevelItemCount(), 0);
    EXPECT_EQ(ui().标签_总量->text(), QString());
    EXPECT_EQ(ui().标签_总金额->text(), QString());
    EXPECT_EQ(ui().标签_打折后->text(), QString());
    // The cash received and the change stay for the next sale.
    EXPECT_EQ(ui().编辑框_实收->text(), QStringLiteral("42.00"));

    const Rows records = rows(QStringLiteral("SELECT * FROM 销售记录 WHERE ID > 401"));
    ASSERT_EQ(records.size(), 1u);
    const Row& record = records.front();
    EXPECT_EQ(record.text(QStringLiteral("销售票号")), QStringLiteral("0000000000002"));
    EXPECT_EQ(record.text(QStringLiteral("销售时间")), QStringLiteral("2017-06-07 00:00:00"));
    EXPECT_EQ(record.text(QStringLiteral("数量")), QStringLiteral("5"));
    // The record keeps the undiscounted total, 30 + 12 = 42.00, and the quantity 3 + 2 = 5.
    EXPECT_EQ(record.text(QStringLiteral("金额")), QStringLiteral("42.00"));
    EXPECT_EQ(record.text(QStringLiteral("收银员")), QStringLiteral("admin"));
    // The configured remark goes to the record with a trailing space and to each line with a
    // leading one.
    EXPECT_EQ(record.text(QStringLiteral("备注")), remark + QLatin1Char(' '));

    const Rows lines = rows(QStringLiteral("SELECT * FROM 销售详情 WHERE 关联 = %1 ORDER BY ID")
                                .arg(record.integer(QStringLiteral("ID"))));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text(QStringLiteral("名称")), QStringLiteral("麦克风"));
    EXPECT_EQ(lines[0].text(QStringLiteral("金额")), QStringLiteral("30.00"));
    EXPECT_EQ(lines[0].text(QStringLiteral("折后")), QStringLiteral("28.50"));
    // Only the part after the first dash is stored as the name, quotes kept.
    EXPECT_EQ(lines[1].text(QStringLiteral("名称")), QStringLiteral("\"电源线\""));
    for (const Row& line : lines)
        EXPECT_EQ(line.text(QStringLiteral("备注")), QLatin1Char(' ') + remark);
}

TEST_F(Saving, WithSavingOffTheNumberAdvancesAndNothingIsStored)
{
    // With saving switched off, the number still advances and the list is still cleared.
    h.configure(QStringLiteral("保存销售记录"), QStringLiteral("假"));
    open();
    add(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("1"));
    window().SaveSale();
    EXPECT_TRUE(h.prompter.calls.empty());
    EXPECT_EQ(ui().编辑框_单号->text(), QStringLiteral("0000000000002"));
    EXPECT_EQ(ui().超级列表框1->topLevelItemCount(), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM 销售记录")).size(), 1u);
}

TEST_F(Saving, AnEmptyListIsRefusedAndTheNumberStays)
{
    open();
    window().SaveSale();
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("没有可以保存的数据！") });
    // A refused empty save leaves the number box at its starting number.
    EXPECT_EQ(ui().编辑框_单号->text(), QStringLiteral("0000000000001"));
}

// A failed save keeps the sale and its number: the retry stores it under the
// number already taken (and printed), not the one after.
TEST_F(Saving, AFailedSaveKeepsTheSaleAndItsNumberToBeSavedAgain)
{
    open();
    add(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("1"));
    add(QStringLiteral("b"), QStringLiteral("1"), QStringLiteral("1"));
    // The trigger makes every insert into the line table fail. Both tables still holding one row
    // each afterwards shows the whole sale, record included, was rolled back.
    ASSERT_TRUE(h.app->database().exec(
        refusalTrigger(QStringLiteral("refuse"), QStringLiteral("INSERT"), QStringLiteral("销售详情"))));
    window().SaveSale();
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("添加失败！") });
    EXPECT_EQ(ui().超级列表框1->topLevelItemCount(), 2);
    // After the failure, both the number box and saleNumber show 2, so the retry reuses it.
    EXPECT_EQ(ui().编辑框_单号->text(), QStringLiteral("0000000000002"));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM 销售记录")).size(), 1u);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM 销售详情")).size(), 1u);
    EXPECT_EQ(window().saleNumber(), QStringLiteral("0000000000002"));

    ASSERT_TRUE(h.app->database().exec(dropRefusal(QStringLiteral("refuse"), QStringLiteral("销售详情"))));
    window().SaveSale();
    EXPECT_EQ(ui().超级列表框1->topLevelItemCount(), 0);
    EXPECT_EQ(ui().编辑框_单号->text(), QStringLiteral("0000000000002"));
    const Rows records = rows(QStringLiteral("SELECT * FROM 销售记录 WHERE ID > 401"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.front().text(QStringLiteral("销售票号")), QStringLiteral("0000000000002"));
    // The retry stores the record under 2, and its two lines join the starting one, three in all.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM 销售详情")).size(), 3u);
    // The next sale takes the next number.
    add(QStringLiteral("c"), QStringLiteral("1"), QStringLiteral("1"));
    // Adding a line after a successful save moves saleNumber to the next number.
    EXPECT_EQ(window().saleNumber(), QStringLiteral("0000000000003"));
}

// The number a sale is printed under is the number it is stored under (and
// then shows in the box), with saving on or off; a number typed into the box
// is advanced from.
TEST_F(Saving, TheSaleNumberIsTheNumberStoredAndShown)
{
    for (const bool saving : { true, false }) {
        SCOPED_TRACE(saving ? "saving on" : "saving off");
        // Each pass builds its own window and database, apart from the test's own fixture, so both
        // passes start at number 1.
        OpenSales fixture;
        fixture.h.configure(
            QStringLiteral("保存销售记录"), saving ? QStringLiteral("真") : QStringLiteral("假"));
        fixture.open();
        Ui::SalesWindow& ui = fixture.ui();
        // The price box is left empty; the line is still added without a prompt.
        ui.编辑框_名称->setText(QStringLiteral("a"));
        ui.编辑框_数量->setText(QStringLiteral("1"));
        fixture.window().AddSaleLine();
        ASSERT_TRUE(fixture.h.prompter.calls.empty());
        const QString number = fixture.window().saleNumber();
        EXPECT_EQ(number, QStringLiteral("0000000000002"));
        // The receipt is built for the number saleNumber returns, which is the one later stored
        // and shown.
        EXPECT_EQ(fixture.window().receiptContent(number).orderNumber, number);
        EXPECT_EQ(ui.编辑框_单号->text(), QStringLiteral("0000000000001")) << "unchanged until saved";
        fixture.window().SaveSale();
        EXPECT_EQ(ui.编辑框_单号->text(), number);
        const std::unique_ptr<Connection> dbConnection = fixture.h.dir.connect();
        Connection& db = *dbConnection;
        const auto stored = db.query(QStringLiteral("SELECT 销售票号 FROM 销售记录 WHERE ID > 401"));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->size(), saving ? 1u : 0u);
        if (saving && !stored->empty()) {
            EXPECT_EQ(stored->front().text(1), number);
        }

        ui.编辑框_单号->setText(QStringLiteral("A80000099"));
        ui.编辑框_名称->setText(QStringLiteral("b"));
        fixture.window().AddSaleLine();
        EXPECT_EQ(fixture.window().saleNumber(), QStringLiteral("0000000000100"));
    }
}

// A sale the database would refuse is refused before anything is printed, with
// the reason, and its number is not taken.
TEST_F(Saving, AnUnstorableSaleIsRefusedBeforePrinting)
{
    // A prefix stored before the format window refused such prefixes: with its
    // seven digits the number no longer fits its column.
    const QString prefix(44, QLatin1Char('P'));
    h.configure(QStringLiteral("单号格式"), prefix);
    // Points CUPS clients at a socket path inside the test directory, so printing cannot reach a
    // real print server.
    qputenv("CUPS_SERVER", QFile::encodeName(h.dir.path() + QStringLiteral("/no-cupsd.sock")));
    open();
    add(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("1"));
    const QString before = ui().编辑框_单号->text();
    // Printing and saving must each refuse with exactly one error prompt, leave the number box
    // unchanged and keep the line; nothing is stored.
    for (const auto& action : { &SalesWindow::PrintReceiptButton, &SalesWindow::SaveSale }) {
        h.prompter.clear();
        (window().*action)();
        ASSERT_EQ(h.prompter.calls.size(), 1u);
        EXPECT_EQ(h.prompter.calls[0].text, QStringLiteral("单号太长，不能超过50个字！"));
        EXPECT_EQ(h.prompter.calls[0].icon, Prompter::Icon::Error);
        EXPECT_EQ(ui().编辑框_单号->text(), before);
        EXPECT_EQ(ui().超级列表框1->topLevelItemCount(), 1);
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM 销售记录 WHERE ID > 401")).size(), 0u);

    // With saving off nothing is stored, so nothing is refused.
    h.app->session().saveSalesRecords = false;
    h.prompter.clear();
    // Turning saving off in the session after open takes effect at the next save: the too-long
    // number is no longer checked, and the list is cleared.
    window().SaveSale();
    EXPECT_TRUE(h.prompter.calls.empty());
    EXPECT_EQ(ui().超级列表框1->topLevelItemCount(), 0);
}

TEST_F(Saving, OrdinaryUsersCannotUseSaveOnly)
{
    addUser(QStringLiteral("小王"), QStringLiteral("普通用户"));
    // Logged in as an ordinary user, the window disables the save-only button.
    open(QStringLiteral("小王"));
    EXPECT_FALSE(ui().按钮_仅保存小票->isEnabled());
}

// The payment method, customer and telephone shown go with the sale while
// their choice is switched on; a choice switched off stores nothing.
TEST_F(Saving, ThePaymentMethodAndCustomerShownAreKeptWithTheSale)
{
    // Customer and telephone are switched on by configuration; the payment method is already on,
    // as the first record storing it shows.
    h.configure(QStringLiteral("客户"), QStringLiteral("真"));
    h.configure(QStringLiteral("电话"), QStringLiteral("真"));
    open();
    // Emitting activated with index 1, as picking the second entry would, fills the matching text
    // boxes.
    emit ui().组合框_付款方式->activated(1);
    emit ui().组合框_客户->activated(1);
    ASSERT_EQ(ui().编辑框_付款方式->text(), QStringLiteral("微信"));
    ASSERT_EQ(ui().编辑框_客户->text(), QStringLiteral("李四"));
    add(QStringLiteral("麦克风"), QStringLiteral("1"), QStringLiteral("10"));
    ui().按钮_仅保存小票->click();

    // Switched off, the boxes keep their texts, but the next sale stores none of them.
    ui().选择框_付款方式->click();
    ui().选择框_客户->click();
    ui().选择框_电话->click();
    ASSERT_EQ(ui().编辑框_付款方式->text(), QStringLiteral("微信"));
    add(QStringLiteral("麦克风"), QStringLiteral("1"), QStringLiteral("10"));
    ui().按钮_仅保存小票->click();
    EXPECT_TRUE(h.prompter.calls.empty());

    const Rows records = rows(QStringLiteral("SELECT * FROM 销售记录 WHERE ID > 401 ORDER BY ID"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text(QStringLiteral("付款方式")), QStringLiteral("微信"));
    EXPECT_EQ(records[0].text(QStringLiteral("客户")), QStringLiteral("李四"));
    EXPECT_EQ(records[0].text(QStringLiteral("电话")), QStringLiteral("13900000002"));
    // A switched-off choice stores NULL rather than an empty text, even though its box still shows
    // text.
    for (const char* column : { "付款方式", "客户", "电话" })
        EXPECT_TRUE(records[1].value(QString::fromUtf8(column)).isNull()) << column;
}
