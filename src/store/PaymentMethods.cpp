/*
 * Reads and changes the rows of 付款方式 through the given connection, each function running one
 * statement whose failure comes back as nothing or false.
 */
#include "store/PaymentMethods.h"

namespace tillora::PaymentMethods {

std::optional<std::vector<PaymentMethod>> all(Connection& db)
{
    const auto rows = db.query(QStringLiteral("SELECT * FROM 付款方式 ORDER BY ID"));
    if (!rows)
        return std::nullopt;
    std::vector<PaymentMethod> methods;
    methods.reserve(rows->size());
    for (const Row& row : *rows)
        methods.push_back({ row.integer(QStringLiteral("ID")), row.text(QStringLiteral("方式")) });
    return methods;
}

bool add(Connection& db, const QString& name)
{
    // The database assigns the ID and add does not return it, so a caller that needs the new
    // method's ID must read the list again.
    return db.exec(QStringLiteral("INSERT INTO 付款方式 (方式) VALUES (?)"), { name });
}

bool rename(Connection& db, qint64 id, const QString& name)
{
    return db.exec(QStringLiteral("UPDATE 付款方式 SET 方式=? WHERE ID=?"), { name, id });
}

bool remove(Connection& db, qint64 id)
{
    return db.exec(QStringLiteral("DELETE FROM 付款方式 WHERE ID=?"), { id });
}

} // namespace tillora::PaymentMethods
