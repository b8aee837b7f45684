#include "store/Products.h"

#include "store/Sql.h"

namespace tillora::Products {

namespace {

Product productOf(const Row& row)
{
    return { row.integer(QStringLiteral("ID")), row.text(QStringLiteral("名称")),
        row.text(QStringLiteral("单价")), row.text(QStringLiteral("条码")) };
}

// No barcode is stored as NULL, as the rows of older files have it.
QVariant storedBarcode(const QString& barcode)
{
    return barcode.isEmpty() ? QVariant() : QVariant(barcode);
}

// A failed statement is put down to the unique barcode index when another
// product holds the barcode; any other cause (a name too long, a broken
// table) stays a plain failure.
Change failure(Connection& db, const QString& barcode, qint64 id)
{
    if (barcode.isEmpty())
        return Change::Failed;
    const ProductMatch holder = withBarcode(db, barcode);
    return holder.newest && holder.newest->id != id ? Change::BarcodeTaken : Change::Failed;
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

ProductMatch withBarcode(Connection& db, const QString& code)
{
    if (code.isEmpty())
        return {};
    // The condition repeats the unique index's own, so that both engines answer
    // from that partial index.
    const auto rows = db.query(
        QStringLiteral("SELECT * FROM 商品名称 WHERE 条码 = ? AND 条码 IS NOT NULL AND 条码 <> ''"),
        { code });
    if (!rows)
        return { true, std::nullopt };
    if (rows->empty())
        return {};
    return { false, productOf(rows->front()) };
}

Change add(Connection& db, const QString& name, const QString& price, const QString& barcode)
{
    if (db.exec(QStringLiteral("INSERT INTO 商品名称 (名称, 单价, 条码) VALUES (?, ?, ?)"),
            { name, price, storedBarcode(barcode) }))
        return Change::Done;
    return failure(db, barcode, 0);
}

Change modify(Connection& db, qint64 id, const QString& name, const QString& price, const QString& barcode)
{
    if (db.exec(QStringLiteral("UPDATE 商品名称 SET 名称=?, 单价=?, 条码=? WHERE ID=?"),
            { name, price, storedBarcode(barcode), id }))
        return Change::Done;
    return failure(db, barcode, id);
}

bool remove(Connection& db, qint64 id)
{
    return db.exec(QStringLiteral("DELETE FROM 商品名称 WHERE ID=?"), { id });
}

} // namespace tillora::Products
