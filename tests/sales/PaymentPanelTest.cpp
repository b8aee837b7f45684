/*
 * Exercises the payment half of the sales window: the received-amount box, its list of preset
 * amounts, the change box, and the remembered choice boxes for payment method, customer and
 * telephone. Change from typed cash appears only after PaymentPanel::kChangeDelayMs without
 * further edits, so tests wait past that delay. A picked amount, a totals write or printing shows
 * the change at once. Choice ticks are read back from the configuration table through a separate
 * connection. Cash is capped at nine whole digits and two decimals, by the key filter for typed
 * text and by a refusal for text set directly.
 */
#include "sales/PaymentPanel.h"

#include "sales/SaleEntryPanel.h"
#include "store/Config.h"
#include "support/SalesFixture.h"

#include <QFile>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::test;

namespace {

class Payment : public ::testing::Test, protected OpenSales {
protected:
    void SetUp() override { open(); }
    // A sale whose payable amount is the given price.
    void sellFor(const QString& price)
    {
        ui().编辑框_名称->setText(QStringLiteral("mkf-麦克风"));
        ui().编辑框_数量->setText(QStringLiteral("1"));
        ui().编辑框_单价->setText(price);
        // With quantity 1 the payable is the price, and adding the line writes it into the
        // received box formatted, so 20 becomes 20.00.
        window().AddSaleLine();
    }
    // 150 ms past the panel's delay leaves room for its timer to fire before the check.
    void waitForChange() { QTest::qWait(PaymentPanel::kChangeDelayMs + 150); }
    QString stored(const char* column)
    {
        // A separate connection reads the stored value, so the check sees what reached the file
        // and not a widget's state.
        const std::unique_ptr<Connection> dbConnection = h.dir.connect();
        Connection& db = *dbConnection;
        return Config(db, h.prompter).readText(QString::fromUtf8(column));
    }
    QString change() { return ui().编辑框_找零->text(); }
};

} // namespace

TEST_F(Payment, ChangeFollowsHalfASecondAfterTheLastChange)
{
    sellFor(QStringLiteral("20"));
    EXPECT_EQ(ui().编辑框_实收->text(), QStringLiteral("20.00"));
    // A marker that only a recompute of the change would replace.
    ui().编辑框_找零->setText(QStringLiteral("untouched"));
    // 100 ms is well inside the delay, so the marker must still be there.
    QTest::qWait(100);
    EXPECT_EQ(change(), QStringLiteral("untouched"));
    waitForChange();
    EXPECT_EQ(change(), QStringLiteral("0.00"));

    // Each keystroke starts the wait again; only the last text counts.
    ui().编辑框_实收->clear();
    QTest::keyClicks(ui().编辑框_实收, QStringLiteral("25"));
    waitForChange();
    EXPECT_EQ(change(), QStringLiteral("5.00"));
    // Cash below the payable gives a negative change: 3 - 20 = -17.00.
    ui().编辑框_实收->setText(QStringLiteral("3"));
    waitForChange();
    EXPECT_EQ(change(), QStringLiteral("-17.00"));
}

TEST_F(Payment, APickedAmountShowsTheChangeAtOnce)
{
    sellFor(QStringLiteral("28.5"));
    const int hundred = ui().组合框_实收->findText(QStringLiteral("100"));
    // Emitting activated stands for a user pick: the amount is written formatted and the change,
    // 100 - 28.5 = 71.50, appears without waiting.
    emit ui().组合框_实收->activated(hundred);
    EXPECT_EQ(ui().编辑框_实收->text(), QStringLiteral("100.00"));
    EXPECT_EQ(change(), QStringLiteral("71.50"));
    // The same amount picked again still shows the change.
    ui().编辑框_找零->clear();
    emit ui().组合框_实收->activated(hundred);
    EXPECT_EQ(change(), QStringLiteral("71.50"));
    // And the next typed change waits again.
    ui().编辑框_实收->setText(QStringLiteral("10"));
    // Right after the typed 10 the old change still shows; only after the delay does it become 10
    // - 28.50 = -18.50.
    EXPECT_EQ(change(), QStringLiteral("71.50"));
    waitForChange();
    EXPECT_EQ(change(), QStringLiteral("-18.50"));
}

TEST_F(Payment, ChangeIsTakenFromTheDiscountedAmountWhenTheBoxIsTicked)
{
    ui().选择框_折扣->click();
    // A discount of 9.5 takes 30 to 30 × 0.95 = 28.50, and the change for a picked 50 is counted
    // from that: 21.50.
    ui().组合框_折扣->setEditText(QStringLiteral("9.5"));
    sellFor(QStringLiteral("30"));
    EXPECT_EQ(ui().编辑框_实收->text(), QStringLiteral("28.50"));
    emit ui().组合框_实收->activated(ui().组合框_实收->findText(QStringLiteral("50")));
    EXPECT_EQ(change(), QStringLiteral("21.50"));
}

TEST_F(Payment, TypingIntoTheAmountListShowsTheChangeUnformatted)
{
    sellFor(QStringLiteral("28.5"));
    ui().编辑框_实收->setText(QStringLiteral("kept"));
    QLineEdit* listBox = ui().组合框_实收->lineEdit();
    listBox->clear();
    // Keys typed into the list's own editor compute the change straight from its text, 100 - 28.5
    // shown as 71.5, and leave the received box as it was.
    QTest::keyClicks(listBox, QStringLiteral("100"));
    EXPECT_EQ(change(), QStringLiteral("71.5"));
    EXPECT_EQ(ui().编辑框_实收->text(), QStringLiteral("kept"));
}

TEST_F(Payment, WheelOverTheAmountListChangesOnlyItsText)
{
    const auto wheel = [this](int notches) {
        // An angle delta of 120 is one wheel notch; positive notches point away from the user.
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(ui().组合框_实收, &event);
    };
    const std::vector<std::tuple<const char*, int, const char*>> cases
        = { { "", 1, "" }, { "", -1, "1" }, { "50", -1, "51" }, { "50", 1, "49" }, { "0", 1, "0" } };
    for (const auto& [before, notches, after] : cases) {
        ui().组合框_实收->setEditText(QString::fromUtf8(before));
        ui().编辑框_实收->setText(QStringLiteral("same"));
        wheel(notches);
        EXPECT_EQ(ui().组合框_实收->currentText(), QString::fromUtf8(after)) << before << " " << notches;
        EXPECT_EQ(ui().编辑框_实收->text(), QStringLiteral("same"));
    }
}

TEST_F(Payment, PaymentMethodChoice)
{
    // Index 3 fills the method box; the box starts ticked, so the first click unticks it,
    // disabling both widgets, keeping the text and storing the false value, and the second click
    // re-enables them with the list back on its first entry.
    emit ui().组合框_付款方式->activated(3);
    EXPECT_EQ(ui().编辑框_付款方式->text(), QStringLiteral("支付宝"));
    ui().选择框_付款方式->click();
    EXPECT_FALSE(ui().编辑框_付款方式->isEnabled());
    EXPECT_FALSE(ui().组合框_付款方式->isEnabled());
    EXPECT_EQ(ui().编辑框_付款方式->text(), QStringLiteral("支付宝"));
    EXPECT_EQ(stored("付款方式的选中"), QStringLiteral("假"));
    ui().选择框_付款方式->click();
    EXPECT_TRUE(ui().编辑框_付款方式->isEnabled());
    EXPECT_EQ(ui().组合框_付款方式->currentText(), QStringLiteral("现金"));
    EXPECT_EQ(stored("付款方式的选中"), QStringLiteral("真"));
    EXPECT_TRUE(h.prompter.calls.empty());
}

TEST_F(Payment, CustomerAndTelephoneListsStayInStep)
{
    // The customer and telephone lists are kept index for index, so a pick in either list fills
    // both boxes from the same position, as index 1 gives 李四 with 13900000002.
    ui().选择框_客户->click();
    EXPECT_EQ(stored("客户"), QStringLiteral("真"));
    EXPECT_EQ(items(ui().组合框_客户),
        (QStringList { QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("369") }));
    emit ui().组合框_客户->activated(1);
    EXPECT_EQ(ui().编辑框_客户->text(), QStringLiteral("李四"));
    EXPECT_EQ(ui().编辑框_电话->text(), QStringLiteral("13900000002"));
    emit ui().组合框_电话->activated(2);
    EXPECT_EQ(ui().编辑框_电话->text(), QStringLiteral("456"));
    EXPECT_EQ(ui().编辑框_客户->text(), QStringLiteral("369"));

    // Ticking the telephone box takes the first number of the list before the refill.
    ui().选择框_电话->click();
    EXPECT_EQ(ui().编辑框_电话->text(), QStringLiteral("13800000001"));
    EXPECT_EQ(stored("电话"), QStringLiteral("真"));
    ui().选择框_电话->click();
    EXPECT_FALSE(ui().组合框_电话->isEnabled());
    EXPECT_FALSE(ui().编辑框_电话->isEnabled());
    EXPECT_EQ(stored("电话"), QStringLiteral("假"));
    ui().选择框_客户->click();
    EXPECT_FALSE(ui().组合框_客户->isEnabled());
    EXPECT_EQ(stored("客户"), QStringLiteral("假"));
}

TEST_F(Payment, AFailedChoiceWriteIsReportedAndTheTickStays)
{
    // Renaming the configuration table makes the next write of a choice fail.
    ASSERT_TRUE(h.app->database().exec(QStringLiteral("ALTER TABLE 配置文件 RENAME TO gone")));
    ui().选择框_付款方式->click();
    // One message reports the failed write; afterwards the box reads unticked and its list stays
    // disabled.
    EXPECT_EQ(h.prompter.texts(), std::vector<QString> { QStringLiteral("数据修改失败") });
    EXPECT_FALSE(ui().选择框_付款方式->isChecked());
    EXPECT_FALSE(ui().组合框_付款方式->isEnabled());
}

// Every write of the received amount recomputes the change, also when the
// totals write the text the box already shows.
TEST_F(Payment, TheChangeFollowsEveryWriteOfTheReceivedAmount)
{
    const int fifty = ui().组合框_实收->findText(QStringLiteral("50"));
    // A later line brings the payable up to the amount picked.
    sellFor(QStringLiteral("30"));
    // A pick of 50 against a payable of 30 gives 20.00 at once.
    emit ui().组合框_实收->activated(fifty);
    EXPECT_EQ(change(), QStringLiteral("20.00"));
    sellFor(QStringLiteral("20"));
    // The second line lifts the payable to 50, so the totals write 50.00, the text the pick
    // already left in the box; the change must still be recomputed, to 0.00.
    EXPECT_EQ(ui().编辑框_实收->text(), QStringLiteral("50.00"));
    waitForChange();
    EXPECT_EQ(change(), QStringLiteral("0.00"));

    // The next sale's payable equals the amount picked for the last one.
    emit ui().组合框_实收->activated(fifty);
    window().SaveSale();
    sellFor(QStringLiteral("28.5"));
    emit ui().组合框_实收->activated(fifty);
    EXPECT_EQ(change(), QStringLiteral("21.50"));
    window().SaveSale();
    // A payable of 50 writes the same 50.00 the last sale's pick left, and the change must still
    // follow.
    sellFor(QStringLiteral("50"));
    waitForChange();
    EXPECT_EQ(change(), QStringLiteral("0.00"));
}

TEST_F(Payment, ChangeIsExactToTheCentInBothBoxes)
{
    struct Case {
        const char* price;
        const char* picked;
        const char* change;
        const char* typedChange; // typed into the list's own box
    };
    // The prices are decimals that binary floating point holds only approximately; 50 - 49.99 must
    // show exactly 0.01, and the list's own box drops trailing zeros, as in 0.1.
    const std::vector<Case> cases = {
        { "49.99", "50", "0.01", "0.01" },
        { "99.90", "100", "0.10", "0.1" },
        { "999.99", "1000", "0.01", "0.01" },
    };
    for (const Case& c : cases) {
        // Each case starts from an empty sale so that lines from the previous case do not add to
        // the payable.
        window().entry().clearSale();
        sellFor(QString::fromUtf8(c.price));
        emit ui().组合框_实收->activated(ui().组合框_实收->findText(QString::fromUtf8(c.picked)));
        EXPECT_EQ(change(), QString::fromUtf8(c.change)) << c.price;
        QLineEdit* listBox = ui().组合框_实收->lineEdit();
        listBox->clear();
        QTest::keyClicks(listBox, QString::fromUtf8(c.picked));
        EXPECT_EQ(change(), QString::fromUtf8(c.typedChange)) << c.price;
    }
}

// Cash boxes take no more than the largest amount, to the cent; cash that
// gets there otherwise shows no change and is refused with a message.
TEST_F(Payment, CashBeyondWhatMoneyHoldsIsRefused)
{
    sellFor(QStringLiteral("1"));
    for (QLineEdit* box : { static_cast<QLineEdit*>(ui().编辑框_实收), ui().组合框_实收->lineEdit() }) {
        box->clear();
        // The filter refuses keys past nine whole digits and two decimals: 0, 1 and 2 after
        // 123456789 are dropped, the point, 3 and 4 are kept, and the last 5 is refused.
        QTest::keyClicks(box, QStringLiteral("123456789012.345"));
        EXPECT_EQ(box->text(), QStringLiteral("123456789.34"));
    }
    h.prompter.clear();
    // setText bypasses the key filter, so the oversized amount reaches the change computation,
    // which shows no change and states the limit once.
    ui().编辑框_实收->setText(QStringLiteral("15000000000000"));
    waitForChange();
    EXPECT_EQ(change(), QString());
    EXPECT_EQ(
        h.prompter.texts(), std::vector<QString> { QStringLiteral("实收金额太大，不能超过999999999.99！") });
    // The wheel stops at the largest whole amount.
    ui().组合框_实收->setEditText(QStringLiteral("999999999"));
    // A notch towards the user would raise 999999999 past the largest whole amount, so the text
    // stays put.
    QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(ui().组合框_实收, &event);
    EXPECT_EQ(ui().组合框_实收->currentText(), QStringLiteral("999999999"));
}

// Printing right after the cash was typed does not wait for the half second:
// the receipt reads the change for the cash typed, not the one before.
TEST_F(Payment, PrintingRightAfterTypingTheCashShowsItsChange)
{
    // Points CUPS at a socket inside the test directory that does not exist, so the print call
    // cannot reach a real print server.
    qputenv("CUPS_SERVER", QFile::encodeName(h.dir.path() + QStringLiteral("/no-cupsd.sock")));
    sellFor(QStringLiteral("20"));
    waitForChange();
    ui().编辑框_实收->setText(QStringLiteral("50"));
    // Printing straight after the typed 50 computes its change, 50 - 20 = 30.00, without waiting,
    // and clears the sale afterwards.
    window().PrintReceiptButton();
    EXPECT_EQ(change(), QStringLiteral("30.00"));
    EXPECT_TRUE(window().sale().isEmpty());
}
