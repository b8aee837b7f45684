#include "store/Products.h"

#include "store/Sql.h"

namespace tillora::Products {

namespace {

Product productOf(const Row& row)
{
    return { row.integer(QStringLiteral("ID")), row.text(QStringLiteral("名称")),
        row.text(QStringLiteral("单价")) };
}

} // namespace

std::optional<std::vector<Product>> all(Connection& db)
{
    const auto rows = db.query(QStringLiteral("SELECT * FROM 商品名称 ORDER BY ID"));
    if (!rows)
        return std::nullopt;
    std::vector<Product> products;
    products.reserve(rows->size());
    for (const Row& row : *rows)
        products.push_back(productOf(row));
    return products;
}

ProductMatch newestStartingWith(Connection& db, const QString& typed)
{
    // LIKE folds ASCII case as the NOCASE name index does, so the engine answers
    // the prefix from the index and max(ID) picks the newest match without a sort.
    const QString lookup
        = QStringLiteral("SELECT * FROM 商品名称 WHERE ID = (SELECT max(ID) FROM 商品名称 WHERE %1)")
              .arg(Sql::caselessLike(db, QStringLiteral("名称")));
    const auto rows = db.query(lookup, { typed + QLatin1Char('%') });
    if (!rows)
        return { true, std::nullopt };
    if (rows->empty())
        return {};
    return { false, productOf(rows->front()) };
}

bool add(Connection& db, const QString& name, const QString& price)
{
    return db.exec(QStringLiteral("INSERT INTO 商品名称 (名称, 单价) VALUES (?, ?)"), { name, price });
}

bool modify(Connection& db, qint64 id, const QString& name, const QString& price)
{
    return db.exec(QStringLiteral("UPDATE 商品名称 SET 名称=?, 单价=? WHERE ID=?"), { name, price, id });
}

bool remove(Connection& db, qint64 id)
{
    return db.exec(QStringLiteral("DELETE FROM 商品名称 WHERE ID=?"), { id });
}

} // namespace tillora::Products
