#include "store/SalesRecords.h"

#include "common/DateTexts.h"
#include "common/Numbers.h"
#include "store/Connection.h"
#include "store/Sql.h"

#include <QStringList>

namespace tillora {

namespace {

QString containing(const QString& text)
{
    return QLatin1Char('%') + text + QLatin1Char('%');
}

// A fuzzy alternative: the column's text holds the typed text.
QString fuzzy(const Connection& db, const char* column)
{
    return Sql::caselessLike(db, QString::fromUtf8(column));
}

} // namespace

std::optional<std::vector<SavedSale>> SalesRecords::records(
    const QString& statement, const QVariantList& params)
{
    const std::optional<Rows> rows = m_db.query(statement, params);
    if (!rows)
        return std::nullopt;
    const QString id = QStringLiteral("ID"), number = QStringLiteral("销售票号"),
                  time = QStringLiteral("销售时间"), quantity = QStringLiteral("数量"),
                  amount = QStringLiteral("金额"), cashier = QStringLiteral("收银员"),
                  remark = QStringLiteral("备注"), till = QStringLiteral("收银台");
    std::vector<SavedSale> found;
    found.reserve(rows->size());
    for (const Row& row : *rows) {
        found.push_back({ row.integer(id), row.text(number), row.text(time), row.text(quantity),
            row.text(amount), row.text(cashier), row.text(remark), row.text(till) });
    }
    return found;
}

std::optional<std::vector<SavedSale>> SalesRecords::ofDay(const QDateTime& now)
{
    return records(
        QStringLiteral("SELECT * FROM 销售记录 WHERE 销售时间 BETWEEN ? AND ? ORDER BY 销售时间 DESC"),
        { StoredDateTime(QDateTime(now.date(), QTime(0, 0))), StoredDateTime(now) });
}

// The order numbers are searched through their own index, which is much
// smaller to read than the records with their remarks. The search box takes
// digits only, so finding the text inside the number is what LIKE '%text%'
// would do.
std::optional<std::vector<SavedSale>> SalesRecords::withOrderNumberContaining(const QString& text)
{
    return records(QStringLiteral("SELECT * FROM 销售记录 WHERE ID IN (SELECT ID FROM 销售记录 WHERE %1)")
                       .arg(Sql::contains(m_db, QStringLiteral("销售票号"))),
        { Sql::containedPattern(m_db, text) });
}

// The range is compared in the stored form of 销售时间, so that its index
// serves the comparison. Every typed text goes in as a bound value.
std::optional<std::vector<SavedSale>> SalesRecords::matching(const SalesQuery& query)
{
    QString statement = QStringLiteral("SELECT * FROM 销售记录 WHERE 销售时间 BETWEEN ? AND ?");
    QVariantList params { StoredDateTime(QDateTime(query.firstDay, QTime(0, 0))), StoredDateTime(query.end) };
    if (query.match == SalesQuery::Match::Fuzzy) {
        // An empty text is left out: its pattern would contain every value and
        // list every record of the range whatever the other texts hold.
        QStringList alternatives;
        if (!query.amount.isEmpty()) {
            alternatives << fuzzy(m_db, "金额");
            params << containing(MoneyText(query.amount));
        }
        if (!query.quantity.isEmpty()) {
            alternatives << fuzzy(m_db, "数量");
            params << containing(query.quantity);
        }
        if (!query.cashier.isEmpty()) {
            alternatives << fuzzy(m_db, "收银员");
            params << containing(query.cashier);
        }
        if (!alternatives.isEmpty())
            statement
                += QStringLiteral(" AND (") + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    } else {
        // All three equal, as typed: an empty text matches no stored record.
        // The cashier's name is compared without regard to letter case, so that
        // "Admin" finds the sales of "admin".
        statement += QStringLiteral(" AND 数量 = ? AND 金额 = ? AND ")
            + Sql::caselessEquals(m_db, QStringLiteral("收银员"));
        params << query.quantity << query.amount << query.cashier;
    }
    return records(statement, params);
}

// The sale's lines go with it through the cascade.
bool SalesRecords::deleteRecord(qint64 recordId)
{
    return m_db.exec(QStringLiteral("DELETE FROM 销售记录 WHERE ID=?"), { recordId });
}

std::optional<std::vector<SavedSaleLine>> SalesRecords::lines(qint64 recordId)
{
    const std::optional<Rows> rows
        = m_db.query(QStringLiteral("SELECT * FROM 销售详情 WHERE 关联 = ?"), { recordId });
    if (!rows)
        return std::nullopt;
    std::vector<SavedSaleLine> found;
    found.reserve(rows->size());
    for (const Row& row : *rows) {
        found.push_back({ row.integer(QStringLiteral("ID")), row.integer(QStringLiteral("关联")),
            row.text(QStringLiteral("名称")), row.text(QStringLiteral("数量")),
            row.text(QStringLiteral("单价")), row.text(QStringLiteral("金额")),
            row.text(QStringLiteral("折后")), row.text(QStringLiteral("备注")) });
    }
    return found;
}

bool SalesRecords::updateLine(const SavedSaleLine& line)
{
    return m_db.exec(
        QStringLiteral("UPDATE 销售详情 SET 名称=?, 数量=?, 单价=?, 金额=?, 折后=?, 备注=? WHERE ID=?"),
        { line.name, line.quantity, line.unitPrice, line.amount, line.discounted, line.remark, line.id });
}

bool SalesRecords::deleteLine(qint64 lineId)
{
    return m_db.exec(QStringLiteral("DELETE FROM 销售详情 WHERE ID=?"), { lineId });
}

} // namespace tillora
