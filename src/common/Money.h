#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace tillora {

// Exact money and quantity arithmetic. Amounts are whole cents; a number read
// from a box is held exactly as a count of billionths, so that a price times a
// quantity is rounded once, to the cent, without the errors of binary floating
// point. Nothing here ever yields inf, nan or an exponent.
namespace money {

using Cents = qint64;

// The largest amount a box accepts, a line or a sale may come to: 999,999,999.99.
inline constexpr Cents kMaxCents = 99'999'999'999;
// The largest quantity of one line (in either direction, returns being negative).
inline constexpr qint64 kMaxQuantity = 999'999;
// The largest discount number (10 is the full price).
inline constexpr qint64 kMaxDiscount = 1'000;

// A decimal number read from a text, held exactly to nine decimals (decimals
// beyond the ninth are dropped). tooLarge: the number is beyond what it holds
// (about 9.2 billion in either direction), and units says nothing then.
struct Decimal {
    static constexpr qint64 kOne = 1'000'000'000;
    qint64 units = 0; // the value times 10^9
    bool tooLarge = false;

    static Decimal fromCents(Cents cents) { return { cents * (kOne / 100), false }; }
    // True when the magnitude is no more than limit whole units (limit given in
    // the decimal's own units, e.g. kMaxCents * 10^7 for an amount).
    bool within(qint64 limitUnits) const { return !tooLarge && units <= limitUnits && units >= -limitUnits; }
    bool isAmount() const { return within(kMaxCents * (kOne / 100)); }
    bool isQuantity() const { return within(kMaxQuantity * kOne); }
    bool operator==(const Decimal&) const = default;
};

// Reads the leading number of a text exactly, by the same rules as
// numberFromText: full-width digits, leading blanks, sign, digits, point,
// digits, exponent; a text without a number gives 0.
Decimal read(const QString& text);

// Cents cut toward zero (3.339 -> 3.33, -0.019 -> -0.01), as the money text of a
// typed price cuts its decimals.
Cents cut(Decimal value);
// Cents rounded, halves away from zero (1.005 -> 1.01, -0.125 -> -0.13).
Cents rounded(Decimal value);

// price x quantity rounded to the cent; nothing when either is beyond the
// limits above or the amount would exceed kMaxCents.
std::optional<Cents> lineAmount(Decimal price, Decimal quantity);
// price x quantity x discount x 0.1 rounded to the cent; nothing when the
// discount is beyond kMaxDiscount or the result beyond kMaxCents.
std::optional<Cents> discountedAmount(Decimal price, Decimal quantity, Decimal discount);

// a + b, nothing when the result's magnitude exceeds kMaxCents.
std::optional<Cents> add(Cents a, Cents b);

// The money text with two decimals: 1250 -> "12.50", -5 -> "-0.05", 0 -> "0.00".
QString text(Cents cents);
// The plain number text without trailing zeros: 1250 -> "12.5", 1200 -> "12",
// 1 -> "0.01", 0 -> "0".
QString plainText(Cents cents);

} // namespace money

} // namespace tillora
