/*
 * Turns what the cashier typed into the texts of the sales list and keeps the sale's totals.
 * refusal checks an entry against the name, quantity, price, discount and amount limits; add and
 * modify then build the line through lineFor, which relies on that check. A line stores only
 * texts, so every total reads a column's cells back into cents and sums them. add and remove keep
 * the Number cell counting 1, 2, ... in list order, while modify keeps the old number. The change
 * is received minus the cents of the payable column.
 */
#include "sales/Sale.h"

#include "common/Money.h"
#include "common/Numbers.h"
#include "common/Text.h"

#include <algorithm>

namespace tillora {

QString Sale::nameWithoutCode(const QString& name)
{
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    // Only the first dash splits: "a-b-c" gives "b-c", and "abc-" gives an empty name.
    return dash < 0 ? name : name.mid(dash + 1);
}

double Sale::DiscountFactor(const QString& discount)
{
    return numberFromText(discount) * 0.1;
}

SaleLine Sale::lineFor(const SaleEntry& entry, const QString& shownName)
{
    const money::Decimal price = money::read(entry.unitPrice);
    const money::Decimal quantity = money::read(entry.quantity);
    SaleLine line;
    line[SaleLine::Name] = shownName;
    line[SaleLine::Quantity] = entry.quantity;
    // The price is cut to the cent, as typed; the amounts are rounded once.
    line[SaleLine::UnitPrice] = money::text(money::cut(price));
    // An amount money cannot hold is written as 0; refusal rejects such an entry first.
    line[SaleLine::Amount] = money::text(money::lineAmount(price, quantity).value_or(0));
    // With the discount box unticked, the discounted cell copies the amount text, so both totals
    // count this line alike.
    line[SaleLine::Discounted] = entry.discounted
        ? money::text(money::discountedAmount(price, quantity, money::read(entry.discount)).value_or(0))
        : line[SaleLine::Amount];
    return line;
}

QString Sale::refusal(const SaleEntry& entry, int row) const
{
    // A new line (row -1) is stored without its code by add(), while modify stores the name as
    // typed; both the typed and the shown name must fit.
    const QString shownName = row < 0 ? nameWithoutCode(entry.name) : entry.name;
    if (entry.name.size() > kNameChars || shownName.size() > kNameChars)
        return QStringLiteral("商品名称太长，不能超过%1个字！").arg(kNameChars);
    const money::Decimal quantity = money::read(entry.quantity);
    if (!quantity.isQuantity())
        return QStringLiteral("数量太大，不能超过%1！").arg(money::kMaxQuantity);
    const QString largestAmount = money::text(money::kMaxCents);
    const money::Decimal price = money::read(entry.unitPrice);
    if (!price.isAmount())
        return QStringLiteral("单价太大，不能超过%1！").arg(largestAmount);
    const auto amount = money::lineAmount(price, quantity);
    if (!amount)
        return QStringLiteral("金额太大，不能超过%1！").arg(largestAmount);
    money::Cents discounted = *amount;
    if (entry.discounted) {
        // The discount text is compared in Decimal units, so the limit is kMaxDiscount whole
        // units.
        if (!money::read(entry.discount).within(money::kMaxDiscount * money::Decimal::kOne))
            return QStringLiteral("折扣太大，不能超过%1！").arg(money::kMaxDiscount);
        const auto cents = money::discountedAmount(price, quantity, money::read(entry.discount));
        if (!cents)
            return QStringLiteral("金额太大，不能超过%1！").arg(largestAmount);
        discounted = *cents;
    }
    // The sale's totals, with this line in place of the one it replaces.
    money::Cents total = 0;
    money::Cents discountedTotal = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (int(i) == row)
            continue;
        total += money::rounded(money::read(m_lines[i][SaleLine::Amount]));
        discountedTotal += money::rounded(money::read(m_lines[i][SaleLine::Discounted]));
    }
    // A total that money::add refuses means the whole sale would overflow, even when the line
    // itself fits.
    if (!money::add(total, *amount) || !money::add(discountedTotal, discounted))
        return QStringLiteral("总金额太大，不能超过%1！").arg(largestAmount);
    return {};
}

void Sale::add(const SaleEntry& entry)
{
    m_lines.push_back(lineFor(entry, nameWithoutCode(entry.name)));
    // The number is the new size, so a third line gets "3".
    m_lines.back()[SaleLine::Number] = QString::number(m_lines.size());
}

bool Sale::modify(int row, const SaleEntry& entry)
{
    if (row < 0 || row >= int(m_lines.size()))
        return false;
    // The number is read before the line is overwritten, because lineFor leaves the Number cell
    // empty.
    const QString number = m_lines[size_t(row)][SaleLine::Number];
    m_lines[size_t(row)] = lineFor(entry, entry.name);
    m_lines[size_t(row)][SaleLine::Number] = number;
    return true;
}

void Sale::remove(std::vector<int> rows)
{
    // Rows are erased from the highest down, so an erase never shifts a lower row still to be
    // erased; a duplicate such as {1, 3, 1} would otherwise remove an extra line.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        // Rows outside the list, such as -1, are skipped.
        if (row >= 0 && row < int(m_lines.size()))
            m_lines.erase(m_lines.begin() + row);
    }
    renumber();
}

void Sale::renumber()
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        m_lines[i][SaleLine::Number] = QString::number(i + 1);
}

// Every cell read exactly and summed in cents. The cells of the amount columns
// are money texts already; a quantity's decimals beyond the second are rounded.
qint64 Sale::columnCents(int column) const
{
    qint64 sum = 0;
    for (const SaleLine& line : m_lines) {
        const money::Decimal cell = money::read(line[column]);
        if (!cell.tooLarge)
            sum += money::rounded(cell);
    }
    return sum;
}

QString Sale::SaleColumnSum(int column) const
{
    return money::plainText(columnCents(column));
}

QString Sale::totalAmount() const
{
    return money::text(columnCents(SaleLine::Amount));
}
QString Sale::discountedTotal() const
{
    return money::text(columnCents(SaleLine::Discounted));
}

QString Sale::changeBase(bool discountTicked) const
{
    // The same column as payable(), written as plain number text rather than money text.
    return SaleColumnSum(payableColumn(discountTicked));
}

QString Sale::payable(bool discountTicked) const
{
    return money::text(columnCents(payableColumn(discountTicked)));
}

namespace {

// received - base in cents, cut toward zero; nothing when received is beyond
// what money can hold.
std::optional<money::Cents> changeCents(const QString& received, money::Cents base)
{
    const money::Decimal cash = money::read(received);
    if (!cash.isAmount())
        return std::nullopt;
    // The base in cents is turned into Decimal units and taken from the cash: received "100"
    // against a base of 2850 cents gives 71.50, and "20" gives -8.50.
    return money::cut({ cash.units - money::Decimal::fromCents(base).units, false });
}

} // namespace

QString Sale::change(const QString& received, bool discountTicked) const
{
    const auto cents = changeCents(received, columnCents(payableColumn(discountTicked)));
    return cents ? money::text(*cents) : QString();
}

QString Sale::plainChange(const QString& received, bool discountTicked) const
{
    const auto cents = changeCents(received, columnCents(payableColumn(discountTicked)));
    return cents ? money::plainText(*cents) : QString();
}

} // namespace tillora
