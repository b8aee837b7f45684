/*
 * Checks the exact decimal arithmetic of money values. read turns text into a Decimal counted in
 * billionths, with a tooLarge flag. cut and rounded bring a Decimal to whole cents, and lineAmount
 * and discountedAmount multiply price, quantity and discount into an optional cent amount. add
 * sums cents, and text and plainText print them. Each test is a table of inputs and expected
 * results, so a new edge case is one more row, and anything beyond what money can hold must come
 * back as tooLarge or std::nullopt.
 */
#include "common/Money.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace tillora;
using namespace tillora::money;

namespace {

// Decodes the literal as UTF-8 so that the full-width digits below reach read as the characters
// they are.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(Money, ReadsTextExactly)
{
    struct Case {
        QString text;
        qint64 units; // billionths
    };
    // Full-width digits and point read like ASCII ones. Text after a number is ignored, so 12abc
    // gives 12, and text with no number reads as 0 without tooLarge. The exponent is applied
    // before the range is judged: 1234567890123.45 alone would not fit, but with e-4 it is
    // 123456789.012345, that is 123'456'789'012'345'000 billionths.
    const std::vector<Case> cases = {
        { u("12.5"), 12'500'000'000 },
        { u("１２．５"), 12'500'000'000 },
        { u("  -3"), -3'000'000'000 },
        { u("0.05"), 50'000'000 },
        { u("-.5"), -500'000'000 },
        { u("5."), 5'000'000'000 },
        { u("007.10"), 7'100'000'000 },
        { u("1.5e3"), 1'500'000'000'000 },
        { u("2E-2"), 20'000'000 },
        { u("12abc"), 12'000'000'000 },
        { u(""), 0 },
        { u("abc"), 0 },
        { u("1e-400"), 0 },
        { u("0e999"), 0 },
        { u("0.0000000019"), 1 }, // beyond the ninth decimal: dropped
        { u("999999999.99"), 999'999'999'990'000'000 },
        { u("1234567890123.45e-4"), 123'456'789'012'345'000 },
    };
    for (const Case& c : cases) {
        const Decimal d = read(c.text);
        EXPECT_FALSE(d.tooLarge) << c.text.toStdString();
        EXPECT_EQ(d.units, c.units) << c.text.toStdString();
    }
    // 9223372037 in billionths is 9.223372037e18, just past the largest qint64 of
    // 9223372036854775807, so it must be flagged rather than held.
    for (const char* huge : { "1e308", "-1e308", "15000000000000", "9223372037", "1e999999999999" })
        EXPECT_TRUE(read(u(huge)).tooLarge) << huge;
}

TEST(Money, LimitsOfAmountsAndQuantities)
{
    // The amount limit is 999999999.99 in either sign, and 0.001 more is already outside it.
    EXPECT_TRUE(read(u("999999999.99")).isAmount());
    EXPECT_TRUE(read(u("-999999999.99")).isAmount());
    EXPECT_FALSE(read(u("999999999.991")).isAmount());
    EXPECT_FALSE(read(u("1234567890123.45")).isAmount());
    // Quantities stop below a million: 999999 passes and 1000000 does not.
    EXPECT_TRUE(read(u("999999")).isQuantity());
    EXPECT_FALSE(read(u("1000000")).isQuantity());
    EXPECT_FALSE(read(u("1e308")).isQuantity());
}

TEST(Money, CutAndRoundedCents)
{
    struct Case {
        const char* text;
        Cents cut;
        Cents rounded;
    };
    // cut drops everything past the second decimal toward zero, and rounded takes half a cent away
    // from zero, so -0.125 cuts to -12 and rounds to -13.
    const std::vector<Case> cases = {
        { "3.333", 333, 333 },
        { "3.339", 333, 334 },
        { "1.005", 100, 101 }, // a binary double holds 1.00499...: exact here
        { "-0.125", -12, -13 },
        { "-0.019", -1, -2 },
        { "0.004999999", 0, 0 },
        { "999999999.99", kMaxCents, kMaxCents },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cut(read(u(c.text))), c.cut) << c.text;
        EXPECT_EQ(rounded(read(u(c.text))), c.rounded) << c.text;
    }
}

TEST(Money, LineAndDiscountedAmounts)
{
    struct Case {
        const char* price;
        const char* quantity;
        const char* discount;
        std::optional<Cents> amount;
        std::optional<Cents> discounted;
    };
    // The discount is in tenths of the full price, so 10 keeps the price and 9.5 takes 95%: 10 x 3
    // is 3000 cents, times 0.95 is 2850. The whole product is rounded once, not each factor: 3.333
    // x 3 is 9.999, which gives 1000 cents. A discount of 1001 is refused although 1001.00 would
    // fit the amount limit, so the discount is limited on its own.
    const std::vector<Case> cases = {
        { "10", "2", "10", 2000, 2000 },
        { "3.333", "3", "10", 1000, 1000 }, // 9.999 rounds to 10.00
        { "10", "3", "9.5", 3000, 2850 },
        { "1.005", "1", "10", 101, 101 },
        { "0.10", "3", "10", 30, 30 }, // 0.1 x 3 is 0.30000000000000004 in binary
        { "19.99", "3", "8.5", 5997, 5097 }, // 50.9745 -> 50.97
        { "2.5", "-1", "10", -250, -250 },
        { "33.33", "1", "3.3", 3333, 1100 }, // 10.9989 -> 11.00
        { "10", "1", "", 1000, 0 },
        { "999999999.99", "1", "10", kMaxCents, kMaxCents },
        { "333333333.33", "3", "10", 99'999'999'999, 99'999'999'999 },
        // Beyond what money can hold: refused, never wrapped or cut.
        { "333333333.34", "3", "10", std::nullopt, std::nullopt },
        { "15000000000000", "3.50", "10", std::nullopt, std::nullopt },
        { "1e308", "1", "10", std::nullopt, std::nullopt },
        { "1", "1000000", "10", std::nullopt, std::nullopt },
        { "10", "1", "1e308", 1000, std::nullopt },
        { "10", "1", "1001", 1000, std::nullopt },
        // A discount that brings an amount back within the limit still counts.
        { "999999999.99", "1", "5", kMaxCents, 50'000'000'000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.price) + " x " + c.quantity + " x " + c.discount);
        EXPECT_EQ(lineAmount(read(u(c.price)), read(u(c.quantity))), c.amount);
        EXPECT_EQ(discountedAmount(read(u(c.price)), read(u(c.quantity)), read(u(c.discount))), c.discounted);
    }
}

TEST(Money, SumsStopAtTheLimit)
{
    // A sum beyond plus or minus kMaxCents is refused, not capped, while sums that cancel out to 0
    // are fine.
    EXPECT_EQ(add(4999, 5001), 10000);
    EXPECT_EQ(add(kMaxCents - 1, 1), kMaxCents);
    EXPECT_EQ(add(kMaxCents, 1), std::nullopt);
    EXPECT_EQ(add(-kMaxCents, -1), std::nullopt);
    EXPECT_EQ(add(kMaxCents, -kMaxCents), 0);
}

TEST(Money, Texts)
{
    struct Case {
        Cents cents;
        const char* money;
        const char* plain;
    };
    // text always shows two decimals, and plainText drops trailing zeros and then the point, so
    // 1200 cents prints as 12.00 and as 12.
    const std::vector<Case> cases = {
        { 0, "0.00", "0" },
        { 1, "0.01", "0.01" },
        { -5, "-0.05", "-0.05" },
        { 1250, "12.50", "12.5" },
        { 1200, "12.00", "12" },
        { -1850, "-18.50", "-18.5" },
        { kMaxCents, "999999999.99", "999999999.99" },
        { -kMaxCents, "-999999999.99", "-999999999.99" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(c.cents), u(c.money));
        EXPECT_EQ(plainText(c.cents), u(c.plain));
    }
}
