#include "store/SalesReport.h"

#include "common/DateTexts.h"
#include "store/Connection.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tillora::SalesReport {

namespace {

// The bounds of the range in the stored form: [first 00:00:00, the day after last 00:00:00).
QVariantList rangeOf(const QDate& firstDay, const QDate& lastDay)
{
    return { StoredDateTime(QDateTime(firstDay, QTime(0, 0))),
        StoredDateTime(QDateTime(lastDay.addDays(1), QTime(0, 0))) };
}

// The range's records, and their lines with the record's columns beside
// them. The rows are read as they come and added up here: a SQL GROUP BY
// would sort every row of a long range first, which costs more than the
// reading itself, and the texts are read as numbers by the program's own
// rules on both engines.
const QString kRecords
    = QStringLiteral("SELECT r.付款方式, r.收银员, r.销售时间, r.数量, r.金额 FROM 销售记录 r "
                     "WHERE r.销售时间 >= ? AND r.销售时间 < ?");
const QString kLines = QStringLiteral(
    "SELECT r.付款方式, r.收银员, r.销售时间, l.名称, l.数量, l.金额, l.折后 FROM 销售记录 r "
    "JOIN 销售详情 l ON l.关联 = r.ID WHERE r.销售时间 >= ? AND r.销售时间 < ?");

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The hour of a stored time "yyyy-MM-dd hh:mm:ss"; -1 for a date alone or a
// text of another form.
int hourOf(QByteArrayView time)
{
    if (time.size() < 13 || time[10] != ' ' || !isDigit(time[11]) || !isDigit(time[12]))
        return -1;
    const int hour = (time[11] - '0') * 10 + (time[12] - '0');
    return hour < 24 ? hour : -1;
}

// Figures kept under a text key, found without copying the key for every row.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};
template <typename Value> using TextKeyed = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

template <typename Value> Value& at(TextKeyed<Value>& map, QByteArrayView key)
{
    const std::string_view text(key.data(), size_t(key.size()));
    auto found = map.find(text);
    if (found == map.end())
        found = map.emplace(std::string(text), Value {}).first;
    return found->second;
}

QString textOf(const std::string& key)
{
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

std::vector<ReportGroup> sortedGroups(const TextKeyed<ReportFigures>& groups)
{
    std::vector<ReportGroup> sorted;
    sorted.reserve(groups.size());
    for (const auto& [key, figures] : groups)
        sorted.push_back({ textOf(key), figures });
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

// The three breakdowns and the overall figures, added up row by row.
class Tally {
public:
    void addRecord(const TextCells& row)
    {
        add(row, [&](ReportFigures& f) {
            ++f.sales;
            f.itemHundredths += hundredthsOf(row.cell(4));
            f.total += hundredthsOf(row.cell(5));
        });
    }
    void addLine(const TextCells& row)
    {
        const qint64 discounted = hundredthsOf(row.cell(7));
        add(row, [&](ReportFigures& f) { f.discounted += discounted; });
        ProductSold& product = at(m_products, row.cell(4));
        product.quantityHundredths += hundredthsOf(row.cell(5));
        product.amount += hundredthsOf(row.cell(6));
        product.discounted += discounted;
    }

    SalesReportFigures result() const
    {
        SalesReportFigures report;
        report.overall = m_overall;
        report.byPaymentMethod = sortedGroups(m_byMethod);
        report.byCashier = sortedGroups(m_byCashier);
        report.byHour = m_byHour;
        std::vector<ProductSold> sold;
        sold.reserve(m_products.size());
        for (const auto& [name, figures] : m_products) {
            ProductSold product = figures;
            product.name = textOf(name);
            sold.push_back(std::move(product));
        }
        report.topByAmount = topTen(sold, &ProductSold::amount);
        report.topByQuantity = topTen(std::move(sold), &ProductSold::quantityHundredths);
        return report;
    }

private:
    // Columns 1 to 3 of both statements: payment method, cashier, time.
    template <typename Change> void add(const TextCells& row, const Change& change)
    {
        change(m_overall);
        change(at(m_byMethod, row.cell(1)));
        change(at(m_byCashier, row.cell(2)));
        if (const int hour = hourOf(row.cell(3)); hour >= 0)
            change(m_byHour[size_t(hour)]);
    }

    ReportFigures m_overall;
    TextKeyed<ReportFigures> m_byMethod;
    TextKeyed<ReportFigures> m_byCashier;
    std::array<ReportFigures, 24> m_byHour {};
    TextKeyed<ProductSold> m_products;
};

} // namespace

// What the program stores (digits, a point, digits) is read here at once;
// anything else goes through money::read.
qint64 hundredthsOf(QByteArrayView text)
{
    constexpr qsizetype kLongestPlain = 15;
    qsizetype point = text.indexOf('.');
    const qsizetype whole = point < 0 ? text.size() : point;
    bool plain = whole > 0 && whole <= kLongestPlain;
    for (qsizetype i = 0; plain && i < text.size(); ++i)
        plain = i == point || isDigit(text[i]);
    if (!plain)
        return money::rounded(money::read(QString::fromUtf8(text)));
    qint64 value = 0;
    for (qsizetype i = 0; i < whole; ++i)
        value = value * 10 + (text[i] - '0');
    const auto decimal = [&](qsizetype i) { return i < text.size() ? text[i] - '0' : 0; };
    value = value * 100 + decimal(whole + 1) * 10 + decimal(whole + 2);
    return decimal(whole + 3) >= 5 ? value + 1 : value;
}

std::optional<SalesReportFigures> figures(Connection& db, const QDate& firstDay, const QDate& lastDay)
{
    const QVariantList range = rangeOf(firstDay, lastDay);
    Tally tally;
    if (!db.forEachRow(kRecords, range, [&](const TextCells& row) { tally.addRecord(row); })
        || !db.forEachRow(kLines, range, [&](const TextCells& row) { tally.addLine(row); }))
        return std::nullopt;
    return tally.result();
}

std::optional<std::vector<DayTakings>> takingsPerDay(
    Connection& db, const QDate& firstDay, const QDate& lastDay)
{
    std::vector<DayTakings> days;
    for (QDate d = firstDay; d <= lastDay; d = d.addDays(1))
        days.push_back({ d, 0, 0, 0 });
    // Column 3 of both statements is the stored time, which starts with the
    // day; rows of one day mostly follow each other, so the last day found is
    // tried first.
    QByteArray lastText;
    DayTakings* lastFound = nullptr;
    const auto dayOf = [&](const TextCells& row) -> DayTakings* {
        const QByteArrayView time = row.cell(3);
        const QByteArrayView text = time.first(std::min<qsizetype>(10, time.size()));
        if (text == lastText)
            return lastFound;
        const QDate day = QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
        const qint64 index = day.isValid() ? firstDay.daysTo(day) : -1;
        lastText = text.toByteArray();
        lastFound = index >= 0 && index < qint64(days.size()) ? &days[size_t(index)] : nullptr;
        return lastFound;
    };
    const QVariantList range = rangeOf(firstDay, lastDay);
    const bool read = db.forEachRow(kRecords, range, [&](const TextCells& row) {
        if (DayTakings* day = dayOf(row)) {
            ++day->sales;
            day->total += hundredthsOf(row.cell(5));
        }
    }) && db.forEachRow(kLines, range, [&](const TextCells& row) {
        if (DayTakings* day = dayOf(row))
            day->discounted += hundredthsOf(row.cell(7));
    });
    if (!read)
        return std::nullopt;
    return days;
}

} // namespace tillora::SalesReport
