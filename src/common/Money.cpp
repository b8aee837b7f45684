#include "common/Money.h"

#include "common/Numbers.h"

#include <cstdlib>
#include <limits>
#include <string>

namespace tillora::money {

namespace {

// Wide enough for a product of two billionth counts (10^18 x 10^15).
__extension__ typedef __int128 Wide;

constexpr qint64 kUnitsPerCent = Decimal::kOne / 100;

// n / d rounded to the nearest whole number, halves away from zero (d > 0).
Wide divideRounded(Wide n, Wide d)
{
    const Wide q = n / d;
    const Wide r = n % d;
    if (2 * (r < 0 ? -r : r) >= d)
        return n < 0 ? q - 1 : q + 1;
    return q;
}

Wide pow10(int n)
{
    Wide p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

std::optional<Cents> checked(Wide cents)
{
    if (cents > kMaxCents || cents < -kMaxCents)
        return std::nullopt;
    return Cents(cents);
}

} // namespace

Decimal read(const QString& text)
{
    const std::string number = leadingNumber(text);
    size_t i = 0;
    bool negative = false;
    if (i < number.size() && (number[i] == '+' || number[i] == '-'))
        negative = number[i++] == '-';
    // The significant digits and the power of ten they are to be multiplied by.
    std::string digits;
    long long exponent = 0;
    bool afterPoint = false;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        if (number[i] == '.') {
            afterPoint = true;
            continue;
        }
        if (!digits.empty() || number[i] != '0')
            digits += number[i];
        if (afterPoint)
            --exponent;
    }
    if (i < number.size()) {
        // The written exponent, held far beyond any that matters.
        const long long written = std::strtoll(number.c_str() + i + 1, nullptr, 10);
        exponent += std::max(-100000LL, std::min(written, 100000LL));
    }
    // Into billionths: drop the digits below the ninth decimal, add zeros above.
    const long long shift = exponent + 9;
    if (shift < 0)
        digits.resize(size_t(std::max(0LL, (long long)digits.size() + shift)));
    else if (!digits.empty())
        digits.append(size_t(std::min(shift, 40LL)), '0');
    if (digits.size() > 19)
        return { 0, true };
    const unsigned long long magnitude = digits.empty() ? 0 : std::strtoull(digits.c_str(), nullptr, 10);
    if (magnitude > (unsigned long long)std::numeric_limits<qint64>::max())
        return { 0, true };
    const qint64 units = qint64(magnitude);
    return { negative ? -units : units, false };
}

Cents cut(Decimal value)
{
    return value.units / kUnitsPerCent;
}

Cents rounded(Decimal value)
{
    return Cents(divideRounded(value.units, kUnitsPerCent));
}

std::optional<Cents> lineAmount(Decimal price, Decimal quantity)
{
    if (!price.isAmount() || !quantity.isQuantity())
        return std::nullopt;
    // 10^18 billionths squared per cent: the product is exact before rounding.
    return checked(divideRounded(Wide(price.units) * quantity.units, Wide(Decimal::kOne) * kUnitsPerCent));
}

std::optional<Cents> discountedAmount(Decimal price, Decimal quantity, Decimal discount)
{
    if (!price.isAmount() || !quantity.isQuantity() || !discount.within(kMaxDiscount * Decimal::kOne))
        return std::nullopt;
    // The price times the quantity in billionths, exact for every price and
    // quantity of up to nine decimals together; then times the discount and 0.1.
    const Wide amount = Wide(price.units) * quantity.units / Decimal::kOne;
    if (amount > Wide(kMaxCents) * kUnitsPerCent * 1000 || amount < -Wide(kMaxCents) * kUnitsPerCent * 1000)
        return std::nullopt;
    return checked(divideRounded(amount * discount.units, pow10(9 + 7 + 1)));
}

std::optional<Cents> add(Cents a, Cents b)
{
    return checked(Wide(a) + b);
}

QString text(Cents cents)
{
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString plainText(Cents cents)
{
    QString money = text(cents);
    while (money.endsWith(QLatin1Char('0')) && money.contains(QLatin1Char('.')))
        money.chop(1);
    if (money.endsWith(QLatin1Char('.')))
        money.chop(1);
    return money == QStringLiteral("-0") ? QStringLiteral("0") : money;
}

} // namespace tillora::money
