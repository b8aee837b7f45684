#include "store/SalesReport.h"

#include "common/DateTexts.h"
#include "store/Connection.h"
#include "store/Sql.h"

#include <QHash>
#include <algorithm>

namespace tillora::SalesReport {

namespace {

// The bounds of the range in the stored form: [first 00:00:00, the day after last 00:00:00).
QVariantList rangeOf(const QDate& firstDay, const QDate& lastDay)
{
    return { StoredDateTime(QDateTime(firstDay, QTime(0, 0))),
        StoredDateTime(QDateTime(lastDay.addDays(1), QTime(0, 0))) };
}

const QString kInRange = QStringLiteral("r.销售时间 >= ? AND r.销售时间 < ?");

// A sum as the engines give it: an integer on the file, a numeric without
// decimals on the server, NULL when nothing was summed.
// (Columns are numbered from 1.)
qint64 sumOf(const Row& row, int position)
{
    return row.text(position).toLongLong();
}

int hourOf(const QString& text)
{
    bool ok = false;
    const int hour = text.toInt(&ok);
    return ok && hour >= 0 && hour < 24 ? hour : -1;
}

void add(ReportFigures& to, const ReportFigures& what)
{
    to.sales += what.sales;
    to.itemHundredths += what.itemHundredths;
    to.total += what.total;
    to.discounted += what.discounted;
}

std::vector<ReportGroup> sortedGroups(const QHash<QString, ReportFigures>& groups)
{
    std::vector<ReportGroup> sorted;
    sorted.reserve(size_t(groups.size()));
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        sorted.push_back({ it.key(), it.value() });
    std::sort(sorted.begin(), sorted.end(), [](const ReportGroup& a, const ReportGroup& b) {
        return a.figures.total != b.figures.total ? a.figures.total > b.figures.total : a.key < b.key;
    });
    return sorted;
}

std::vector<ProductSold> topTen(std::vector<ProductSold> products, qint64 ProductSold::*measure)
{
    const auto before = [measure](const ProductSold& a, const ProductSold& b) {
        return a.*measure != b.*measure ? a.*measure > b.*measure : a.name < b.name;
    };
    const size_t kept = std::min(products.size(), size_t(kTopProducts));
    std::partial_sort(products.begin(), products.begin() + std::ptrdiff_t(kept), products.end(), before);
    products.resize(kept);
    return products;
}

} // namespace

std::optional<SalesReportFigures> figures(Connection& db, const QDate& firstDay, const QDate& lastDay)
{
    const QVariantList range = rangeOf(firstDay, lastDay);
    const QString hour = QStringLiteral("substr(r.销售时间, 12, 2)");
    // The records' figures and their lines' discounted sums, each grouped by
    // payment method, cashier and hour at once: a few hundred groups at most,
    // which the three breakdowns and the overall figures are added up from.
    const auto records = db.query(
        QStringLiteral("SELECT COALESCE(r.付款方式, ''), COALESCE(r.收银员, ''), %1, count(*), SUM(%2), "
                       "SUM(%3) FROM 销售记录 r WHERE %4 GROUP BY 1, 2, 3")
            .arg(hour, Sql::hundredths(db, QStringLiteral("r.数量")),
                Sql::hundredths(db, QStringLiteral("r.金额")), kInRange),
        range);
    if (!records)
        return std::nullopt;
    const auto discounted = db.query(
        QStringLiteral("SELECT COALESCE(r.付款方式, ''), COALESCE(r.收银员, ''), %1, SUM(%2) "
                       "FROM 销售记录 r JOIN 销售详情 l ON l.关联 = r.ID WHERE %3 GROUP BY 1, 2, 3")
            .arg(hour, Sql::hundredths(db, QStringLiteral("l.折后")), kInRange),
        range);
    if (!discounted)
        return std::nullopt;
    const auto products = db.query(
        QStringLiteral("SELECT COALESCE(l.名称, ''), SUM(%1), SUM(%2), SUM(%3) "
                       "FROM 销售记录 r JOIN 销售详情 l ON l.关联 = r.ID WHERE %4 GROUP BY 1")
            .arg(Sql::hundredths(db, QStringLiteral("l.数量")), Sql::hundredths(db, QStringLiteral("l.金额")),
                Sql::hundredths(db, QStringLiteral("l.折后")), kInRange),
        range);
    if (!products)
        return std::nullopt;

    SalesReportFigures report;
    QHash<QString, ReportFigures> byMethod, byCashier;
    const auto count = [&](const Row& row, const ReportFigures& figures) {
        add(report.overall, figures);
        add(byMethod[row.text(1)], figures);
        add(byCashier[row.text(2)], figures);
        const int h = hourOf(row.text(3));
        if (h >= 0)
            add(report.byHour[size_t(h)], figures);
    };
    for (const Row& row : *records)
        count(row, { row.integer(4), sumOf(row, 5), sumOf(row, 6), 0 });
    for (const Row& row : *discounted)
        count(row, { 0, 0, 0, sumOf(row, 4) });
    report.byPaymentMethod = sortedGroups(byMethod);
    report.byCashier = sortedGroups(byCashier);

    std::vector<ProductSold> sold;
    sold.reserve(products->size());
    for (const Row& row : *products)
        sold.push_back({ row.text(1), sumOf(row, 2), sumOf(row, 3), sumOf(row, 4) });
    report.topByAmount = topTen(sold, &ProductSold::amount);
    report.topByQuantity = topTen(std::move(sold), &ProductSold::quantityHundredths);
    return report;
}

std::optional<std::vector<DayTakings>> takingsPerDay(
    Connection& db, const QDate& firstDay, const QDate& lastDay)
{
    const QVariantList range = rangeOf(firstDay, lastDay);
    const QString day = QStringLiteral("substr(r.销售时间, 1, 10)");
    const auto records
        = db.query(QStringLiteral("SELECT %1, count(*), SUM(%2) FROM 销售记录 r WHERE %3 GROUP BY 1")
                       .arg(day, Sql::hundredths(db, QStringLiteral("r.金额")), kInRange),
            range);
    if (!records)
        return std::nullopt;
    const auto lines = db.query(QStringLiteral("SELECT %1, SUM(%2) FROM 销售记录 r JOIN 销售详情 l ON l.关联 "
                                               "= r.ID WHERE %3 GROUP BY 1")
                                    .arg(day, Sql::hundredths(db, QStringLiteral("l.折后")), kInRange),
        range);
    if (!lines)
        return std::nullopt;
    std::vector<DayTakings> days;
    for (QDate d = firstDay; d <= lastDay; d = d.addDays(1))
        days.push_back({ d, 0, 0, 0 });
    const auto at = [&](const QString& text) -> DayTakings* {
        const qint64 index = firstDay.daysTo(QDate::fromString(text, Qt::ISODate));
        return index >= 0 && index < qint64(days.size()) ? &days[size_t(index)] : nullptr;
    };
    for (const Row& row : *records) {
        if (DayTakings* taking = at(row.text(1))) {
            taking->sales += row.integer(2);
            taking->total += sumOf(row, 3);
        }
    }
    for (const Row& row : *lines) {
        if (DayTakings* taking = at(row.text(1)))
            taking->discounted += sumOf(row, 2);
    }
    return days;
}

} // namespace tillora::SalesReport
