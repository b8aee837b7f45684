/*
 * Tests the Sale model without a database: how one typed entry becomes a displayed line of six
 * texts, how lines are modified and removed, and how totals, payable and change are computed in
 * whole cents. It also checks which entries are refused with which message, and how discount text
 * maps to a factor. Each case builds a fresh Sale, so line numbers start at 1 and totals hold only
 * that case's lines.
 */
#include "sales/Sale.h"

#include <gtest/gtest.h>

using namespace tillora;

namespace {

// Builds the expected displayed line from its six cells in order: number, shown name, quantity,
// price, amount and discounted amount.
SaleLine cells(const char* number, const char* name, const char* quantity, const char* price,
    const char* amount, const char* discounted)
{
    SaleLine line;
    line.cells = { QString::fromUtf8(number), QString::fromUtf8(name), QString::fromUtf8(quantity),
        QString::fromUtf8(price), QString::fromUtf8(amount), QString::fromUtf8(discounted) };
    return line;
}

// A null discount means the discount is off; any other text, including an empty one, turns it on
// with that text.
SaleEntry entry(const char* name, const char* quantity, const char* price, const char* discount = nullptr)
{
    return { QString::fromUtf8(name), QString::fromUtf8(quantity), QString::fromUtf8(price),
        discount != nullptr, discount ? QString::fromUtf8(discount) : QString() };
}

} // namespace

TEST(Sale, AddedLinesAsTheListShowsThem)
{
    struct Case {
        SaleEntry typed;
        SaleLine shown;
    };
    // The amount comes from the typed price, not the cut one: 1.005 shows as 1.00 yet its amount
    // is 1.01. A 9.5 discount multiplies by 0.95, so 3 x 10 gives 28.50. The quantity is shown as
    // typed even when it reads as another number.
    const std::vector<Case> cases = {
        { entry("mkf-麦克风", "2", "10"), cells("1", "麦克风", "2", "10.00", "20.00", "20.00") },
        // The price is cut, the amount rounded: 9.999 becomes 10.00.
        { entry("x", "3", "3.333"), cells("1", "x", "3", "3.33", "10.00", "10.00") },
        { entry("x", "3", "10", "9.5"), cells("1", "x", "3", "10.00", "30.00", "28.50") },
        // Everything after the first dash is the name shown.
        { entry("a-b-c", "1", "1"), cells("1", "b-c", "1", "1.00", "1.00", "1.00") },
        { entry("-lead", "1", "1"), cells("1", "lead", "1", "1.00", "1.00", "1.00") },
        // Texts that are no numbers read as their leading number or 0.
        { entry("x", "2abc", "abc"), cells("1", "x", "2abc", "0.00", "0.00", "0.00") },
        { entry("x", "1", "1e3"), cells("1", "x", "1", "1000.00", "1000.00", "1000.00") },
        // Whole cents: 0.1 x 3 is no 0.30000000000000004, 19.99 x 3 x 0.85 is 50.9745.
        { entry("x", "3", "0.1"), cells("1", "x", "3", "0.10", "0.30", "0.30") },
        { entry("x", "3", "19.99", "8.5"), cells("1", "x", "3", "19.99", "59.97", "50.97") },
        { entry("x", "3", "333333333.33"),
            cells("1", "x", "3", "333333333.33", "999999999.99", "999999999.99") },
        { entry("x", "1", "1.005"), cells("1", "x", "1", "1.00", "1.01", "1.01") },
        { entry("x", "-1", "2.5"), cells("1", "x", "-1", "2.50", "-2.50", "-2.50") },
        // An empty or unreadable discount gives a factor of 0.
        { entry("x", "1", "10", ""), cells("1", "x", "1", "10.00", "10.00", "0.00") },
    };
    for (const Case& c : cases) {
        Sale sale;
        sale.add(c.typed);
        ASSERT_EQ(sale.lines().size(), 1u);
        // Lines compare as whole rows, so every cell, the number included, must match.
        EXPECT_EQ(sale.lines().front(), c.shown)
            << c.typed.name.toStdString() << " " << c.typed.unitPrice.toStdString();
    }
}

TEST(Sale, ModifyComputesLikeAddButKeepsTheNameAndNumber)
{
    Sale sale;
    sale.add(entry("a", "1", "1"));
    sale.add(entry("b", "1", "1"));
    // Unlike add, modify keeps the typed name whole, dash and prefix included, and the line keeps
    // its number 2.
    ASSERT_TRUE(sale.modify(1, entry("mkf-麦克风", "3", "3.333")));
    EXPECT_EQ(sale.lines()[1], cells("2", "mkf-麦克风", "3", "3.33", "10.00", "10.00"));
    ASSERT_TRUE(sale.modify(0, entry("x", "3", "10", "9.5")));
    EXPECT_EQ(sale.lines()[0], cells("1", "x", "3", "10.00", "30.00", "28.50"));
    // Indexes outside 0 to size - 1 are rejected with false and leave the lines untouched.
    EXPECT_FALSE(sale.modify(-1, entry("y", "1", "1")));
    EXPECT_FALSE(sale.modify(2, entry("y", "1", "1")));
    EXPECT_EQ(sale.lines().size(), 2u);
}

TEST(Sale, RemovingRenumbersTheRest)
{
    Sale sale;
    for (const char* name : { "a", "b", "c", "d" })
        sale.add(entry(name, "1", "1"));
    // Removing index 1 from a, b, c, d leaves a, c, d.
    sale.remove({ 1 });
    ASSERT_EQ(sale.lines().size(), 3u);
    EXPECT_EQ(sale.lines()[1][SaleLine::Name], QStringLiteral("c"));
    // Duplicates and out-of-range indexes are ignored: only positions 2 and 0 of a, c, d go,
    // leaving c, renumbered to 1.
    sale.remove({ 2, 0, 2, 9 });
    ASSERT_EQ(sale.lines().size(), 1u);
    EXPECT_EQ(sale.lines()[0], cells("1", "c", "1", "1.00", "1.00", "1.00"));
    // An empty set removes nothing.
    sale.remove({});
    EXPECT_EQ(sale.lines().size(), 1u);
}

TEST(Sale, TotalsPayableAndChange)
{
    Sale sale;
    // An empty sale sums quantities to 0 with no decimals, but amounts to 0.00.
    EXPECT_EQ(sale.SaleColumnSum(SaleLine::Quantity), QStringLiteral("0"));
    EXPECT_EQ(sale.totalAmount(), QStringLiteral("0.00"));
    sale.add(entry("a", "1", "10", "9.5"));
    sale.add(entry("b", "2.5", "8"));
    // Quantities keep their own decimals (1 + 2.5 = 3.5), while amounts always show two: 10 + 20 =
    // 30.00, and with a's 9.5 discount, 9.50 + 20 = 29.50.
    EXPECT_EQ(sale.totalQuantity(), QStringLiteral("3.5"));
    EXPECT_EQ(sale.totalAmount(), QStringLiteral("30.00"));
    EXPECT_EQ(sale.discountedTotal(), QStringLiteral("29.50"));
    // The flag picks the discounted total as payable. Change is received minus that payable, so
    // 100 - 29.50 = 70.50, and an empty received text counts as 0.
    EXPECT_EQ(sale.payable(false), QStringLiteral("30.00"));
    EXPECT_EQ(sale.payable(true), QStringLiteral("29.50"));
    EXPECT_EQ(sale.change(QStringLiteral("100"), true), QStringLiteral("70.50"));
    EXPECT_EQ(sale.change(QStringLiteral("10"), false), QStringLiteral("-20.00"));
    EXPECT_EQ(sale.change(QString(), false), QStringLiteral("-30.00"));
    // Sums are rounded once, at the end: 0.1 three times is 0.3.
    Sale cents;
    for (int i = 0; i < 3; ++i)
        cents.add(entry("c", "1", "0.1"));
    EXPECT_EQ(cents.totalAmount(), QStringLiteral("0.30"));
    EXPECT_EQ(cents.change(QStringLiteral("0.3"), false), QStringLiteral("0.00"));
}

// The change is received minus payable in whole cents: a binary difference cut
// to two decimals was a cent short for 50 - 49.99 and 100 - 99.90.
TEST(Sale, ChangeIsExactToTheCent)
{
    struct Case {
        const char* price;
        const char* received;
        const char* change;
        const char* plain; // as the amount list's own box shows it
    };
    const std::vector<Case> cases = {
        { "49.99", "50", "0.01", "0.01" },
        { "99.90", "100", "0.10", "0.1" },
        { "28.50", "100", "71.50", "71.5" },
        { "12.34", "3", "-9.34", "-9.34" },
        { "0.01", "0.01", "0.00", "0" },
        { "999999999.99", "999999999.99", "0.00", "0" },
        { "0.01", "999999999.99", "999999999.98", "999999999.98" },
        // Cash beyond what money can hold has no change.
        { "1", "15000000000000", "", "" },
        { "1", "1e308", "", "" },
    };
    for (const Case& c : cases) {
        Sale sale;
        sale.add(entry("x", "1", c.price));
        // change always shows two decimals while plainChange drops trailing zeros; both give an
        // empty text when the received cash is out of range.
        EXPECT_EQ(sale.change(QString::fromUtf8(c.received), false), QString::fromUtf8(c.change)) << c.price;
        EXPECT_EQ(sale.plainChange(QString::fromUtf8(c.received), false), QString::fromUtf8(c.plain))
            << c.price;
    }
    // Every payable from 0.01 to 1000.00 against the common amounts.
    for (const char* received : { "10", "20", "50", "100", "150", "500", "1000" }) {
        // Works in integer cents so the expected change is exact: for 10 received and price 12.34,
        // 1000 - 1234 = -234, shown as -2.34.
        const int cash = QString::fromUtf8(received).toInt() * 100;
        for (int cents = 1; cents <= 100'000; cents += 1) {
            Sale sale;
            // Builds the price text with two-digit cents, so 5 cents becomes 0.05.
            const QString price
                = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
            sale.add(entry("x", "1", price.toUtf8().constData()));
            const int back = cash - cents;
            const QString expected = QStringLiteral("%1%2.%3")
                                         .arg(back < 0 ? "-" : "")
                                         .arg(std::abs(back) / 100)
                                         .arg(std::abs(back) % 100, 2, 10, QLatin1Char('0'));
            ASSERT_EQ(sale.change(QString::fromUtf8(received), false), expected)
                << received << " - " << price.toStdString();
        }
    }
}

// What the sale cannot hold is refused before it becomes a line, with the reason.
TEST(Sale, RefusesWhatMoneyOrTheColumnsCannotHold)
{
    struct Case {
        SaleEntry typed;
        const char* refusal; // "" when accepted
    };
    // Fifty characters is the longest name accepted.
    const QString fifty(50, QChar(0x5E97));
    const std::vector<Case> cases = {
        { entry("x", "999999", "1000"), "" },
        { entry("x", "-999999", "1000"), "" },
        { entry("x", "1", "999999999.99"), "" },
        { { fifty, "1", "1", false, {} }, "" },
        { { QStringLiteral("a-") + fifty, "1", "1", false, {} }, "商品名称太长，不能超过50个字！" },
        { { fifty + QLatin1Char('x'), "1", "1", false, {} }, "商品名称太长，不能超过50个字！" },
        { entry("x", "1000000", "1"), "数量太大，不能超过999999！" },
        { entry("x", "1e308", "1"), "数量太大，不能超过999999！" },
        { entry("x", "1", "1234567890123.45"), "单价太大，不能超过999999999.99！" },
        { entry("x", "1", "1e308"), "单价太大，不能超过999999999.99！" },
        { entry("x", "1", "-1000000000"), "单价太大，不能超过999999999.99！" },
        { entry("x", "3", "500000000"), "金额太大，不能超过999999999.99！" },
        { entry("x", "1", "10", "1e308"), "折扣太大，不能超过1000！" },
        { entry("x", "1", "900000000", "12"), "金额太大，不能超过999999999.99！" },
    };
    for (const Case& c : cases) {
        const Sale sale;
        // A price of -1000000000 is refused like a large positive one. The name limit counts the
        // typed text, so a- plus fifty characters is refused even though fifty are shown. 1 x
        // 900000000 at discount 12 (factor 1.2) is refused on its amount, so the discounted amount
        // is checked too.
        EXPECT_EQ(sale.refusal(c.typed), QString::fromUtf8(c.refusal))
            << c.typed.name.toStdString() << " " << c.typed.quantity.toStdString() << " x "
            << c.typed.unitPrice.toStdString();
    }

    // The sale's totals stay within the largest amount too; a changed line
    // counts in place of the one it replaces.
    Sale sale;
    sale.add(entry("a", "1", "600000000"));
    EXPECT_EQ(
        sale.refusal(entry("b", "1", "400000000")), QStringLiteral("总金额太大，不能超过999999999.99！"));
    EXPECT_EQ(sale.refusal(entry("b", "1", "399999999.99")), QString());
    // The second argument names the line being replaced, so its 600000000 is left out of the total
    // and 999999999.99 alone fits.
    EXPECT_EQ(sale.refusal(entry("a", "1", "999999999.99"), 0), QString());
    sale.add(entry("b", "1", "399999999.99"));
    // With b at 399999999.99, replacing a with 600000000.01 makes exactly 1000000000.00, one cent
    // over.
    EXPECT_EQ(sale.refusal(entry("a", "1", "600000000.01"), 0),
        QStringLiteral("总金额太大，不能超过999999999.99！"));
    EXPECT_EQ(sale.totalAmount(), QStringLiteral("999999999.99"));
}

TEST(Sale, DiscountPresetsFactor)
{
    const std::vector<std::pair<const char*, double>> cases
        = { { "10", 1.0 }, { "9.5", 0.95 }, { "", 0 }, { "abc", 0 }, { "８", 0.8 } };
    // Discount text is in tenths of the full price: 9.5 gives 0.95, and a full-width digit reads
    // like an ASCII one; empty or unreadable text gives 0.
    for (const auto& [text, factor] : cases)
        EXPECT_DOUBLE_EQ(Sale::DiscountFactor(QString::fromUtf8(text)), factor) << text;
}
