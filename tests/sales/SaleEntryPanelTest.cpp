/*
 * Tests the sale-entry half of the sales window: the name, quantity and price boxes, the list of
 * sale lines with its running totals, and the discount. It also covers name completion, the wheel
 * on each box, input limits and barcode scanning. Lines are added or changed through the window's
 * slots or buttons, and each test reads back the list rows, the four totals and the three boxes as
 * text. Refusals arrive through the prompter and leave both the list and the boxes as they were.
 * The Scanning fixture adds focus and key timing, so that a fast burst followed by Return counts
 * as a scan.
 */
#include "sales/SaleEntryPanel.h"

#include "store/Products.h"
#include "support/Refusals.h"
#include "support/SalesFixture.h"

#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::test;

namespace {

class Entry : public ::testing::Test, protected OpenSales {
protected:
    void SetUp() override { open(); }
    // Sets the three boxes directly, bypassing the key filters that typed input goes through.
    void type(const QString& name, const QString& quantity, const QString& price)
    {
        ui().编辑框_名称->setText(name);
        ui().编辑框_数量->setText(quantity);
        ui().编辑框_单价->setText(price);
    }
    void add(const QString& name, const QString& quantity, const QString& price)
    {
        type(name, quantity, price);
        window().AddSaleLine();
    }
    void tickDiscount(const QString& discount)
    {
        // The click ticks the box, which enables the discount list, before the value is written
        // into its editor.
        ui().选择框_折扣->click();
        ui().组合框_折扣->setEditText(discount);
    }
    QStringList row(int index)
    {
        // Reads the six columns of a row; a row past the end reads as six empty strings, so a
        // missing row fails the comparison instead of crashing.
        QStringList cells;
        const QTreeWidgetItem* item = ui().超级列表框1->topLevelItem(index);
        for (int c = 0; c < 6; ++c)
            cells << (item ? item->text(c) : QString());
        return cells;
    }
    QStringList totals()
    {
        // Total quantity, total amount, discounted total and the received box, in that order, as
        // the expected values below show.
        return { ui().标签_总量->text(), ui().标签_总金额->text(), ui().标签_打折后->text(),
            ui().编辑框_实收->text() };
    }
    QStringList boxes()
    {
        return { ui().编辑框_名称->text(), ui().编辑框_数量->text(), ui().编辑框_单价->text() };
    }
    void clickRow(int index)
    {
        QTreeWidget* list = ui().超级列表框1;
        // setCurrentItem alone does not emit itemClicked, so the signal is emitted by hand to run
        // the panel's click handling, which loads the row into the boxes.
        list->setCurrentItem(list->topLevelItem(index));
        emit list->itemClicked(list->topLevelItem(index), 0);
    }
    static void wheel(QWidget* target, int notches)
    {
        QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(),
            QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }
    qint64 productCount()
    {
        return h.app->database().query(QStringLiteral("SELECT count(*) FROM 商品名称"))->front().integer(1);
    }
};

QStringList texts(std::initializer_list<const char*> list)
{
    // Turns UTF-8 literals into a QStringList to compare with row, totals and boxes.
    QStringList out;
    for (const char* text : list)
        out << QString::fromUtf8(text);
    return out;
}

} // namespace

TEST_F(Entry, AddingALineFillsTheListAndTheTotals)
{
    add(QStringLiteral("mkf-麦克风"), QStringLiteral("2"), QStringLiteral("10"));
    // The list shows the name after its dash, 麦克风 for mkf-麦克风; after adding, the boxes reset to an
    // empty name, quantity 1 and price 0.00.
    EXPECT_EQ(row(0), texts({ "1", "麦克风", "2", "10.00", "20.00", "20.00" }));
    EXPECT_EQ(totals(), texts({ "2", "20.00", "20.00", "20.00" }));
    EXPECT_EQ(boxes(), texts({ "", "1", "0.00" }));
    EXPECT_TRUE(h.prompter.calls.empty());

    add(QStringLiteral("x"), QStringLiteral("3"), QStringLiteral("3.333"));
    // The price shows rounded as 3.33, but the amount is 3.333 × 3 = 9.999 rounded to 10.00, not
    // 3.33 × 3 = 9.99.
    EXPECT_EQ(row(1), texts({ "2", "x", "3", "3.33", "10.00", "10.00" }));
    EXPECT_EQ(totals(), texts({ "5", "30.00", "30.00", "30.00" }));
}

TEST_F(Entry, DiscountAppliesToNewLinesAndThePayableAmount)
{
    tickDiscount(QStringLiteral("9.5"));
    EXPECT_TRUE(ui().组合框_折扣->isEnabled());
    add(QStringLiteral("x"), QStringLiteral("3"), QStringLiteral("10"));
    // With 9.5 ticked, a line of 30.00 is discounted to 28.50, which also becomes the payable in
    // the received box.
    EXPECT_EQ(row(0), texts({ "1", "x", "3", "10.00", "30.00", "28.50" }));
    EXPECT_EQ(totals(), texts({ "3", "30.00", "28.50", "28.50" }));
    // Unticking recomputes nothing until the next change.
    ui().选择框_折扣->click();
    EXPECT_FALSE(ui().组合框_折扣->isEnabled());
    EXPECT_EQ(ui().编辑框_实收->text(), QStringLiteral("28.50"));
}

TEST_F(Entry, DiscountBoxOffersItsPresets)
{
    const QStringList presets = items(ui().组合框_折扣);
    // The list holds 89 presets from 10 down to 1.0, with 8.8 and 7.0 left out; ticking the box
    // selects the first, 10.
    ASSERT_EQ(presets.size(), 89);
    EXPECT_EQ(presets.first(), QStringLiteral("10"));
    EXPECT_EQ(presets.at(1), QStringLiteral("9.9"));
    EXPECT_EQ(presets.last(), QStringLiteral("1.0"));
    EXPECT_FALSE(presets.contains(QStringLiteral("8.8")));
    EXPECT_FALSE(presets.contains(QStringLiteral("7.0")));
    ui().选择框_折扣->click();
    EXPECT_EQ(ui().组合框_折扣->currentText(), QStringLiteral("10"));
}

TEST_F(Entry, EmptyBoxesAreRefusedInOrder)
{
    struct Case {
        const char* name;
        const char* quantity;
        const char* price;
        const char* added; // message of 添加
        const char* modified; // message of 修改
    };
    // Add checks name, quantity and price in that order, while modify checks name, price and
    // quantity, so the second case gets a different box named by each; the two also differ in
    // title and icon.
    const std::vector<Case> cases = {
        { "", "", "", "商品名称不能为空！", "商品名称不能为空！" },
        { "x", "", "", "数量不能为空！", "单价不能为空！" },
        { "x", "1", "", "价格不能为空！", "单价不能为空！" },
        { "x", "", "1", "数量不能为空！", "数量不能为空！" },
    };
    for (const Case& c : cases) {
        h.prompter.clear();
        type(QString::fromUtf8(c.name), QString::fromUtf8(c.quantity), QString::fromUtf8(c.price));
        window().AddSaleLine();
        window().entry().ModifySaleLine();
        // Both calls run on the same boxes, and neither may add a row or change what was typed.
        ASSERT_EQ(h.prompter.calls.size(), 2u);
        EXPECT_EQ(h.prompter.calls[0].text, QString::fromUtf8(c.added));
        EXPECT_EQ(h.prompter.calls[0].title, QStringLiteral("提示"));
        EXPECT_EQ(h.prompter.calls[0].icon, Prompter::Icon::Error);
        EXPECT_EQ(h.prompter.calls[1].text, QString::fromUtf8(c.modified));
        EXPECT_EQ(h.prompter.calls[1].title, QStringLiteral("信息："));
        EXPECT_EQ(h.prompter.calls[1].icon, Prompter::Icon::None);
        EXPECT_EQ(ui().超级列表框1->topLevelItemCount(), 0);
        EXPECT_EQ(boxes(), texts({ c.name, c.quantity, c.price }));
    }
}

TEST_F(Entry, ModifyAndDeleteWorkOnTheChosenRows)
{
    add(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("1"));
    add(QStringLiteral("b"), QStringLiteral("2"), QStringLiteral("2"));
    add(QStringLiteral("c"), QStringLiteral("3"), QStringLiteral("3"));
    EXPECT_FALSE(ui().按钮_修改->isEnabled());
    clickRow(1);
    EXPECT_TRUE(ui().按钮_修改->isEnabled());
    EXPECT_TRUE(ui().按钮_删除->isEnabled());
    // Clicking a row enables modify and delete and loads the row's name, quantity and price into
    // the boxes.
    EXPECT_EQ(boxes(), texts({ "b", "2", "2.00" }));

    // Modify computes as add does: 3.333 x 3 is 10.00, not 9.99.
    type(QStringLiteral("mkf-麦克风"), QStringLiteral("3"), QStringLiteral("3.333"));
    ui().按钮_修改->click();
    // Unlike add, the modified row keeps the name whole as typed; the totals become 1 + 3 + 3 = 7
    // pieces and 1 + 10 + 9 = 20.00.
    EXPECT_EQ(row(1), texts({ "2", "mkf-麦克风", "3", "3.33", "10.00", "10.00" }));
    EXPECT_EQ(totals(), texts({ "7", "20.00", "20.00", "20.00" }));
    EXPECT_EQ(boxes(), texts({ "", "1", "0.00" }));

    tickDiscount(QStringLiteral("9.5"));
    clickRow(0);
    type(QStringLiteral("a"), QStringLiteral("3"), QStringLiteral("10"));
    ui().按钮_修改->click();
    // The discount ticked after the other lines were added applies only to the row changed now:
    // 30.00 becomes 28.50.
    EXPECT_EQ(row(0), texts({ "1", "a", "3", "10.00", "30.00", "28.50" }));

    clickRow(1);
    ui().按钮_删除->click();
    ASSERT_EQ(ui().超级列表框1->topLevelItemCount(), 2);
    EXPECT_EQ(row(0)[0], QStringLiteral("1"));
    // Deleting b renumbers c to 2; c keeps its undiscounted 9.00, so the totals are 30 + 9 = 39.00
    // and 28.50 + 9.00 = 37.50.
    EXPECT_EQ(row(1), texts({ "2", "c", "3", "3.00", "9.00", "9.00" }));
    EXPECT_EQ(totals(), texts({ "6", "39.00", "37.50", "37.50" }));
    EXPECT_TRUE(h.prompter.calls.empty());
}

TEST_F(Entry, DeletingSeveralSelectedRows)
{
    for (const char* name : { "a", "b", "c", "d" })
        add(QString::fromUtf8(name), QStringLiteral("1"), QStringLiteral("1"));
    QTreeWidget* list = ui().超级列表框1;
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(2)->setSelected(true);
    // Every selected row is removed, not only the current one, and the remaining rows are
    // renumbered 1 and 2.
    window().entry().DeleteSaleLines();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(row(0), texts({ "1", "b", "1", "1.00", "1.00", "1.00" }));
    EXPECT_EQ(row(1), texts({ "2", "d", "1", "1.00", "1.00", "1.00" }));
    EXPECT_EQ(totals(), texts({ "2", "2.00", "2.00", "2.00" }));
}

TEST_F(Entry, TypingCompletesTheNameAndFillsThePrice)
{
    QLineEdit* name = ui().编辑框_名称;
    name->setFocus();
    QTest::keyClick(name, Qt::Key_M);
    EXPECT_EQ(name->text(), QStringLiteral("mkf-麦克风"));
    // The completion fills in the rest of the stored name and selects it, so the next key replaces
    // it, and the stored price fills the price box.
    EXPECT_EQ(name->selectedText(), QStringLiteral("kf-麦克风"));
    EXPECT_EQ(ui().编辑框_单价->text(), QStringLiteral("10.00"));
    // Typing on replaces the proposal; Backspace removes it.
    QTest::keyClick(name, Qt::Key_K);
    EXPECT_EQ(name->text(), QStringLiteral("mkf-麦克风"));
    EXPECT_EQ(name->selectedText(), QStringLiteral("f-麦克风"));
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(name->text(), QStringLiteral("mk"));
    // Letter case: the lookup ignores it, the proposal does not.
    name->clear();
    // An upper-case D finds the dyx product and fills its price of 6.00, yet the box keeps only
    // the D.
    QTest::keyClick(name, 'D');
    EXPECT_EQ(name->text(), QStringLiteral("D"));
    EXPECT_EQ(ui().编辑框_单价->text(), QStringLiteral("6.00"));
    // Emptying the box puts the price back.
    QTest::keyClick(name, Qt::Key_Backspace);
    // With the name gone, the price returns to 0.00.
    EXPECT_EQ(ui().编辑框_单价->text(), QStringLiteral("0.00"));
    EXPECT_TRUE(h.prompter.calls.empty());
}

TEST_F(Entry, NoProposalWhenNothingStartsWithTheTypedText)
{
    QLineEdit* name = ui().编辑框_名称;
    QTest::keyClick(name, Qt::Key_M);
    name->setText(QStringLiteral("mz"));
    // A key that types nothing; the box keeps mz, which no stored name starts with, and nothing is
    // selected.
    QTest::keyClick(name, Qt::Key_Shift);
    EXPECT_EQ(name->text(), QStringLiteral("mz"));
    EXPECT_FALSE(name->hasSelectedText());
}

TEST_F(Entry, NewProductsAreRememberedOncePerRun)
{
    const qint64 before = productCount();
    add(QStringLiteral("zz-新品"), QStringLiteral("1"), QStringLiteral("12.5"));
    ASSERT_EQ(productCount(), before + 1);
    const Row stored
        = h.app->database().query(QStringLiteral("SELECT * FROM 商品名称 ORDER BY ID DESC LIMIT 1"))->front();
    EXPECT_EQ(stored.text(QStringLiteral("名称")), QStringLiteral("zz-新品"));
    // The new name is stored with its price formatted to two decimals.
    EXPECT_EQ(stored.text(QStringLiteral("单价")), QStringLiteral("12.50"));
    add(QStringLiteral("yy-另一个"), QStringLiteral("1"), QStringLiteral("1"));
    // A second unknown name in the same run stores nothing, so the count stays one above the
    // start.
    EXPECT_EQ(productCount(), before + 1);
}

TEST_F(Entry, AFailedRememberingAddsNoLine)
{
    // A trigger refuses inserts into the product table, so storing the new name fails and the line
    // is not added either.
    ASSERT_TRUE(h.app->database().exec(
        refusalTrigger(QStringLiteral("refuse"), QStringLiteral("INSERT"), QStringLiteral("商品名称"))));
    add(QStringLiteral("nnn"), QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("添加失败！") });
    EXPECT_EQ(ui().超级列表框1->topLevelItemCount(), 0);
    EXPECT_EQ(ui().编辑框_名称->text(), QStringLiteral("nnn"));
}

// The boxes take no more than their columns and money can hold.
TEST_F(Entry, BoxesTakeNoMoreThanTheyMayHold)
{
    struct Case {
        QLineEdit* box;
        QString typed;
        QString kept;
    };
    const std::vector<Case> cases = {
        { ui().编辑框_名称, QString(60, QLatin1Char('n')), QString(50, QLatin1Char('n')) },
        { ui().编辑框_数量, QStringLiteral("12345678"), QStringLiteral("123456") },
        { ui().编辑框_数量, QStringLiteral("-1234567"), QStringLiteral("-123456") },
        { ui().编辑框_单价, QStringLiteral("12345678901.5"), QStringLiteral("123456789.5") },
        { ui().编辑框_收银员, QString(60, QLatin1Char('c')), QString(50, QLatin1Char('c')) },
    };
    for (const Case& c : cases) {
        c.box->clear();
        c.box->setFocus();
        QTest::keyClicks(c.box, c.typed);
        EXPECT_EQ(c.box->text(), c.kept) << c.box->objectName().toStdString();
    }
}

// A price or quantity that reaches the boxes otherwise (a stored price, a row
// clicked) is refused with the reason: no line, no product remembered.
TEST_F(Entry, LinesBeyondWhatMoneyHoldsAreRefused)
{
    struct Case {
        const char* quantity;
        const char* price;
        const char* refusal;
    };
    // The boxes are set with setText, bypassing the key filter, so these values reach the line
    // checks; 999999 × 1000.01 = 1000008999.99 exceeds the amount limit even though each factor
    // alone is in range.
    const std::vector<Case> cases = {
        { "1", "1e308", "单价太大，不能超过999999999.99！" },
        { "3", "1234567890123.45", "单价太大，不能超过999999999.99！" },
        { "1000000", "1", "数量太大，不能超过999999！" },
        { "999999", "1000.01", "金额太大，不能超过999999999.99！" },
    };
    const qint64 products = productCount();
    for (const Case& c : cases) {
        h.prompter.clear();
        add(QStringLiteral("新商品"), QString::fromUtf8(c.quantity), QString::fromUtf8(c.price));
        ASSERT_EQ(h.prompter.calls.size(), 1u) << c.price;
        EXPECT_EQ(h.prompter.calls[0].text, QString::fromUtf8(c.refusal));
        EXPECT_EQ(h.prompter.calls[0].title, QStringLiteral("提示"));
        EXPECT_EQ(h.prompter.calls[0].icon, Prompter::Icon::Error);
        EXPECT_EQ(ui().超级列表框1->topLevelItemCount(), 0);
        EXPECT_EQ(boxes(), texts({ "新商品", c.quantity, c.price }));
    }
    // No refused line stores its new name.
    EXPECT_EQ(productCount(), products);

    // The largest amount goes through exactly, into the totals and the cash box.
    add(QStringLiteral("x"), QStringLiteral("3"), QStringLiteral("333333333.33"));
    // 3 × 333333333.33 = 999999999.99 exactly, the largest amount allowed, and it reaches the row,
    // the totals and the received box unchanged.
    EXPECT_EQ(row(0), texts({ "1", "x", "3", "333333333.33", "999999999.99", "999999999.99" }));
    EXPECT_EQ(totals(), texts({ "3", "999999999.99", "999999999.99", "999999999.99" }));
    // A second line would take the sale beyond it.
    h.prompter.clear();
    // 999999999.99 + 0.01 would make the sale total 1000000000.00.
    add(QStringLiteral("y"), QStringLiteral("1"), QStringLiteral("0.01"));
    EXPECT_EQ(
        h.prompter.texts(), std::vector<QString> { QStringLiteral("总金额太大，不能超过999999999.99！") });
    // A change is refused the same way, with the modify window's plain box.
    clickRow(0);
    type(QStringLiteral("x"), QStringLiteral("4"), QStringLiteral("333333333.33"));
    h.prompter.clear();
    // 4 × 333333333.33 = 1333333333.32 is refused with the modify path's plain icon, and the row
    // keeps quantity 3.
    ui().按钮_修改->click();
    ASSERT_EQ(h.prompter.calls.size(), 1u);
    EXPECT_EQ(h.prompter.calls[0].text, QStringLiteral("金额太大，不能超过999999999.99！"));
    EXPECT_EQ(h.prompter.calls[0].icon, Prompter::Icon::None);
    EXPECT_EQ(row(0)[2], QStringLiteral("3"));
}

// The chosen row stays chosen through a change and through an added line, so
// that a second 修改 changes it again.
TEST_F(Entry, TheChosenRowStaysChosen)
{
    for (const char* name : { "a", "b", "c" })
        add(QString::fromUtf8(name), QStringLiteral("1"), QStringLiteral("1"));
    QTreeWidget* list = ui().超级列表框1;
    clickRow(1);
    for (const char* quantity : { "2", "5" }) {
        type(QStringLiteral("b"), QString::fromUtf8(quantity), QStringLiteral("1"));
        ui().按钮_修改->click();
        EXPECT_EQ(row(1)[2], QString::fromUtf8(quantity));
        // Modify keeps row 1 current and selected, so the second pass changes the same row; the
        // totals then read 1 + 5 + 1 = 7.
        EXPECT_EQ(list->currentItem(), list->topLevelItem(1));
        EXPECT_TRUE(list->topLevelItem(1)->isSelected());
    }
    EXPECT_EQ(totals(), texts({ "7", "7.00", "7.00", "7.00" }));
    add(QStringLiteral("d"), QStringLiteral("1"), QStringLiteral("1"));
    // Adding d leaves row 1 as the current item and as the only selection.
    EXPECT_EQ(list->currentItem(), list->topLevelItem(1));
    EXPECT_EQ(list->selectedItems(), QList<QTreeWidgetItem*> { list->topLevelItem(1) });
    EXPECT_TRUE(h.prompter.calls.empty());
}

// Tilting the wheel sideways (or a touchpad's horizontal swipe) changes nothing
// in any box of the sales window.
TEST_F(Entry, ASidewaysWheelChangesNothing)
{
    // Dropping the list down once fills it, so the name box has entries a wheel could step
    // through.
    ui().组合框_名称->showPopup();
    ui().组合框_名称->hidePopup();
    // Ticking the discount enables its list, so that list is also a live target.
    ui().选择框_折扣->click();
    type(QStringLiteral("x"), QStringLiteral("3"), QStringLiteral("12.50"));
    ui().组合框_实收->setEditText(QStringLiteral("20"));
    const std::vector<QWidget*> wheels = { ui().编辑框_名称, ui().编辑框_数量, ui().编辑框_单价,
        ui().组合框_实收, ui().组合框_折扣, ui().组合框_付款方式, ui().组合框_收银员 };
    const auto state = [this] {
        return QStringList { boxes().join(u'|'), ui().组合框_实收->currentText(),
            ui().组合框_折扣->currentText(), ui().组合框_付款方式->currentText(),
            ui().组合框_收银员->currentText() };
    };
    const QStringList before = state();
    for (QWidget* target : wheels) {
        for (int delta : { 120, -120 }) {
            // A horizontal angle delta of 120 or -120 on the x axis, with nothing on y.
            QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(delta, 0),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &event);
            EXPECT_EQ(state(), before) << target->objectName().toStdString() << " " << delta;
        }
    }
}

TEST_F(Entry, TheDropDownOffersProductsWithWholePrices)
{
    ASSERT_TRUE(h.app->database().exec(
        QStringLiteral("INSERT INTO 商品名称 (名称, 单价) VALUES ('jp-奖品', '10.50')")));
    ui().组合框_名称->showPopup();
    ui().组合框_名称->hidePopup();
    EXPECT_EQ(items(ui().组合框_名称),
        (QStringList {
            QStringLiteral("mkf-麦克风"), QStringLiteral("dyx-电源线"), QStringLiteral("jp-奖品") }));
    emit ui().组合框_名称->activated(2);
    // A pick fills the name and price boxes and leaves the quantity box empty, so a quantity is
    // set before adding.
    EXPECT_EQ(boxes(), texts({ "jp-奖品", "", "10" }));
    ui().编辑框_数量->setText(QStringLiteral("1"));
    // A picked product counts as known: adding it inserts nothing.
    const qint64 before = productCount();
    window().AddSaleLine();
    EXPECT_EQ(productCount(), before);
    // The row shows the name after its dash and the price as 10.00.
    EXPECT_EQ(row(0), texts({ "1", "奖品", "1", "10.00", "10.00", "10.00" }));
}

TEST_F(Entry, WheelRules)
{
    struct Case {
        const char* box; // "数量" or "单价"
        const char* before;
        int notches; // +1: away from the user
        const char* after;
    };
    const std::vector<Case> cases = {
        { "数量", "", 1, "" },
        { "数量", "", -1, "1" },
        { "数量", "3", -1, "4" },
        { "数量", "3", 1, "2" },
        { "数量", "0", 1, "0" },
        { "单价", "12.50", -1, "13.50" },
        { "单价", "7", 1, "6.00" },
        { "单价", "0.00", 1, "0.00" },
        { "单价", "0.00", -1, "1.00" },
        { "单价", "12.5", -1, "13.50" },
        { "单价", "12.", -1, "13.00" },
    };
    for (const Case& c : cases) {
        QLineEdit* box
            = QString::fromUtf8(c.box) == QStringLiteral("数量") ? ui().编辑框_数量 : ui().编辑框_单价;
        box->setText(QString::fromUtf8(c.before));
        wheel(box, c.notches);
        EXPECT_EQ(box->text(), QString::fromUtf8(c.after)) << c.box << " " << c.before << " " << c.notches;
    }
}

TEST_F(Entry, WheelOverTheNameStepsThroughTheDropDown)
{
    wheel(ui().编辑框_名称, -1);
    // Before the first drop-down the name list is empty, so the wheel finds nothing to step to.
    EXPECT_EQ(ui().编辑框_名称->text(), QString()) << "the list is empty until it drops down";
    ui().组合框_名称->showPopup();
    ui().组合框_名称->hidePopup();
    // Towards the user steps down the list and stops at its last entry; away from the user steps
    // back and stops at the first.
    const std::vector<std::pair<int, const char*>> steps = { { -1, "mkf-麦克风" }, { -1, "dyx-电源线" },
        { -1, "dyx-电源线" }, { 1, "mkf-麦克风" }, { 1, "mkf-麦克风" } };
    for (const auto& [notches, name] : steps) {
        wheel(ui().编辑框_名称, notches);
        EXPECT_EQ(ui().编辑框_名称->text(), QString::fromUtf8(name));
    }
    // The price box follows the product the wheel stopped on.
    EXPECT_EQ(ui().编辑框_单价->text(), QStringLiteral("10"));
}

TEST_F(Entry, QuotesAndFullLengthNamesGoThroughEveryBox)
{
    // Six characters including a single and a double quote, plus 44 copies of one character, make
    // 50, the box's limit; the name must pass whole through storing and listing.
    const QString name = QStringLiteral("it's \"") + QString(44, QChar(0x5E97));
    ASSERT_EQ(name.size(), 50);
    add(name, QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_TRUE(h.prompter.calls.empty());
    EXPECT_EQ(row(0)[1], name);
    QLineEdit* box = ui().编辑框_名称;
    box->setText(QStringLiteral("it'"));
    // Typing s after it' completes to the stored name, so the lookup also matches a typed quote.
    QTest::keyClick(box, Qt::Key_S);
    EXPECT_EQ(box->text(), name);
    EXPECT_TRUE(h.prompter.calls.empty());
}

namespace {

// A barcode scanner types the code and Enter with no pause; a person types
// each key some 60 ms after the last.
class Scanning : public Entry {
protected:
    void SetUp() override
    {
        Entry::SetUp();
        // The window is made active and the name box given focus before any keys are sent.
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        ui().编辑框_名称->setFocus();
    }
    void storeProduct(const char* name, const char* price, const char* barcode)
    {
        ASSERT_EQ(Products::add(h.app->database(), QString::fromUtf8(name), QString::fromUtf8(price),
                      QString::fromUtf8(barcode)),
            Products::Change::Done);
    }
    void scan(const QString& code)
    {
        // Keys with no delay between them, then Return, as a scanner sends them.
        QTest::keyClicks(ui().编辑框_名称, code);
        QTest::keyClick(ui().编辑框_名称, Qt::Key_Return);
    }
    void typeByHand(const QString& text)
    {
        // The same keys, each 60 ms after the last, slower than a scan.
        QTest::keyClicks(ui().编辑框_名称, text, Qt::NoModifier, kHandDelayMs);
        QTest::keyClick(ui().编辑框_名称, Qt::Key_Return, Qt::NoModifier, kHandDelayMs);
    }
    static constexpr int kHandDelayMs = 60;
};

} // namespace

TEST_F(Scanning, AScanAddsTheLineAndTheNextScanOfTheSameProductRaisesIt)
{
    ASSERT_NO_FATAL_FAILURE(storeProduct("kl-可乐", "3.50", "6901234567892"));
    ASSERT_NO_FATAL_FAILURE(storeProduct("pj-啤酒", "5.00", "12345678"));
    // A name that starts with the code: completion proposes it while the code
    // is scanned, and the scan still finds the product with the barcode.
    ASSERT_NO_FATAL_FAILURE(storeProduct("6901234567892-同号", "99.00", ""));
    const qint64 products = productCount();

    scan(QStringLiteral("6901234567892"));
    EXPECT_EQ(row(0), texts({ "1", "可乐", "1", "3.50", "3.50", "3.50" }));
    EXPECT_EQ(totals(), texts({ "1", "3.50", "3.50", "3.50" }));
    EXPECT_EQ(boxes(), texts({ "", "1", "0.00" }));
    scan(QStringLiteral("6901234567892"));
    ASSERT_EQ(ui().超级列表框1->topLevelItemCount(), 1);
    // Scanning the same product right after raises the quantity of its line instead of adding one:
    // 2 × 3.50 = 7.00.
    EXPECT_EQ(row(0), texts({ "1", "可乐", "2", "3.50", "7.00", "7.00" }));
    EXPECT_EQ(totals(), texts({ "2", "7.00", "7.00", "7.00" }));

    // Another product gets its own line; the first one scanned again after it
    // gets a new line too, as does the same product after a line typed by hand.
    tickDiscount(QStringLiteral("9"));
    scan(QStringLiteral("12345678"));
    // With discount 9 the new lines are discounted: 5.00 × 0.9 = 4.50 and 3.50 × 0.9 = 3.15.
    EXPECT_EQ(row(1), texts({ "2", "啤酒", "1", "5.00", "5.00", "4.50" }));
    scan(QStringLiteral("6901234567892"));
    EXPECT_EQ(row(2), texts({ "3", "可乐", "1", "3.50", "3.50", "3.15" }));
    // A scan stores no product.
    EXPECT_EQ(productCount(), products);
    add(QStringLiteral("x"), QStringLiteral("1"), QStringLiteral("1"));
    scan(QStringLiteral("6901234567892"));
    scan(QStringLiteral("6901234567892"));
    EXPECT_EQ(ui().超级列表框1->topLevelItemCount(), 5);
    EXPECT_EQ(row(4), texts({ "5", "可乐", "2", "3.50", "7.00", "6.30" }));
    // A line deleted in between: the next scan starts a new line.
    clickRow(4);
    ui().按钮_删除->click();
    scan(QStringLiteral("6901234567892"));
    EXPECT_EQ(row(4), texts({ "5", "可乐", "1", "3.50", "3.50", "3.15" }));

    EXPECT_TRUE(h.prompter.calls.empty());
}

TEST_F(Scanning, AnUnknownScannedCodeIsSaidAndAddsNothing)
{
    ASSERT_NO_FATAL_FAILURE(storeProduct("kl-可乐", "3.50", "6901234567892"));
    const qint64 products = productCount();
    ui().编辑框_数量->setText(QStringLiteral("1"));
    // One code of the right length that is not stored, one a digit short and one a digit long:
    // each is reported unknown and the name box is emptied.
    for (const char* code : { "4006381333931", "690123456789", "69012345678925" }) {
        h.prompter.clear();
        scan(QString::fromUtf8(code));
        EXPECT_EQ(
            h.prompter.texts(), std::vector<QString> { QStringLiteral("没有条码为%1的商品！").arg(code) });
        EXPECT_EQ(ui().超级列表框1->topLevelItemCount(), 0) << code;
        EXPECT_TRUE(ui().编辑框_名称->text().isEmpty()) << code;
    }
    EXPECT_EQ(productCount(), products);
    // Fewer keys than a code has are no scan, however fast: the typed line.
    h.prompter.clear();
    scan(QStringLiteral("123"));
    EXPECT_TRUE(h.prompter.calls.empty());
    // The short code becomes a typed line with quantity 1 and price 0.00.
    EXPECT_EQ(row(0), texts({ "1", "123", "1", "0.00", "0.00", "0.00" }));
    // A scan still works after a failed one.
    scan(QStringLiteral("6901234567892"));
    EXPECT_EQ(row(1)[1], QStringLiteral("可乐"));
}

TEST_F(Scanning, ACodeTypedByHandIsATypedLineUnlessItIsStored)
{
    ASSERT_NO_FATAL_FAILURE(storeProduct("kl-可乐", "3.50", "6901234567892"));
    const qint64 products = productCount();
    ui().编辑框_数量->setText(QStringLiteral("1"));
    // An EAN that no product carries, typed by hand: the line as typed, and
    // the name is remembered as ever.
    typeByHand(QStringLiteral("4006381333931"));
    EXPECT_TRUE(h.prompter.calls.empty());
    EXPECT_EQ(row(0), texts({ "1", "4006381333931", "1", "0.00", "0.00", "0.00" }));
    // The hand-typed code is stored as a new product name, like any typed name.
    EXPECT_EQ(productCount(), products + 1);
    // A stored code typed by hand (the label when the scanner cannot read it)
    // adds its product.
    typeByHand(QStringLiteral("6901234567892"));
    EXPECT_EQ(row(1), texts({ "2", "可乐", "1", "3.50", "3.50", "3.50" }));
    EXPECT_TRUE(h.prompter.calls.empty());
    // The scanner's keys after a pause: only what it typed is the code.
    QTest::keyClicks(ui().编辑框_名称, QStringLiteral("x"));
    // A pause after x, so the burst that follows stands apart from it.
    QTest::qWait(kHandDelayMs);
    scan(QStringLiteral("6901234567892"));
    // The scan finds the cola, and since the last line is the cola typed by hand, it raises that
    // line to 2 × 3.50 = 7.00 instead of adding another.
    EXPECT_EQ(row(1), texts({ "2", "可乐", "2", "3.50", "7.00", "7.00" }));
    EXPECT_TRUE(h.prompter.calls.empty());
}

TEST_F(Scanning, AFailedLookupAddsNothing)
{
    ASSERT_NO_FATAL_FAILURE(storeProduct("kl-可乐", "3.50", "6901234567892"));
    scan(QStringLiteral("6901234567892"));
    ASSERT_EQ(window().sale().lines().size(), 1u);
    // Renaming the product table makes the next barcode lookup fail.
    ASSERT_TRUE(h.app->database().exec(QStringLiteral("ALTER TABLE 商品名称 RENAME TO gone")));
    scan(QStringLiteral("6901234567892"));
    EXPECT_EQ(h.prompter.texts().back(), QStringLiteral("查询失败！"));
    // The failed lookup neither adds a line nor raises the existing one, and the name box is
    // emptied.
    EXPECT_EQ(window().sale().lines().size(), 1u);
    EXPECT_TRUE(ui().编辑框_名称->text().isEmpty());
}
