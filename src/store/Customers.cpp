/*
 * Turns queries on 客户资料 into lists of Customer and runs the insert, update and delete statements,
 * passing a failure through as nothing or false. find picks one of four statements by field and
 * byPart, and Field::All ends in the same query as all. A search by part wraps the text in % and
 * takes its caseless LIKE from Sql.h, so each engine gets its own form.
 */
#include "store/Customers.h"

#include "store/Sql.h"

namespace tillora::Customers {

namespace {

// Nothing passes through so that a failed query stays distinct from an empty table; the columns
// are read by name, so the order SELECT * gives them in does not matter.
std::optional<std::vector<Customer>> customersOf(std::optional<Rows> rows)
{
    if (!rows)
        return std::nullopt;
    std::vector<Customer> customers;
    customers.reserve(rows->size());
    for (const Row& row : *rows)
        customers.push_back({ row.integer(QStringLiteral("ID")), row.text(QStringLiteral("姓名")),
            row.text(QStringLiteral("电话")) });
    return customers;
}

// A LIKE pattern that finds the text anywhere in the column.
QString containing(const QString& text)
{
    // "13" becomes "%13%"; a % or _ already in the text is left as it is and acts as a wildcard.
    return QLatin1Char('%') + text + QLatin1Char('%');
}

} // namespace

std::optional<std::vector<Customer>> all(Connection& db)
{
    return customersOf(db.query(QStringLiteral("SELECT * FROM 客户资料 ORDER BY ID")));
}

std::optional<std::vector<Customer>> find(Connection& db, const CustomerSearch& search)
{
    switch (search.field) {
    case CustomerSearch::Field::Name:
        return customersOf(search.byPart
                ? db.query(QStringLiteral("SELECT * FROM 客户资料 WHERE ")
                        + Sql::caselessLike(db, QStringLiteral("姓名")),
                    { containing(search.text) })
                : db.query(QStringLiteral("SELECT * FROM 客户资料 WHERE 姓名=?"), { search.text }));
    case CustomerSearch::Field::Telephone:
        return customersOf(search.byPart
                ? db.query(QStringLiteral("SELECT * FROM 客户资料 WHERE ")
                        + Sql::caselessLike(db, QStringLiteral("电话")),
                    { containing(search.text) })
                : db.query(QStringLiteral("SELECT * FROM 客户资料 WHERE 电话=?"), { search.text }));
    case CustomerSearch::Field::All:
        break;
    }
    // Field::All breaks out of the switch and lists every customer; search.text and byPart are
    // then not used.
    return all(db);
}

bool add(Connection& db, const QString& name, const QString& telephone)
{
    return db.exec(QStringLiteral("INSERT INTO 客户资料 (姓名, 电话) VALUES (?, ?)"), { name, telephone });
}

bool modify(Connection& db, qint64 id, const QString& name, const QString& telephone)
{
    return db.exec(QStringLiteral("UPDATE 客户资料 SET 姓名=?, 电话=? WHERE ID=?"), { name, telephone, id });
}

bool remove(Connection& db, qint64 id)
{
    return db.exec(QStringLiteral("DELETE FROM 客户资料 WHERE ID=?"), { id });
}

} // namespace tillora::Customers
