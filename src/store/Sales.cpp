#include "store/Sales.h"

#include "common/Numbers.h"

namespace tillora::Sales {

qint64 store(Connection& db, const StoredSale& sale)
{
    Transaction transaction(db);
    if (!transaction.isActive())
        return 0;
    if (!db.exec(QStringLiteral("INSERT INTO [销售记录] (销售票号, 销售时间, 数量, 金额, 收银员, 备注) "
                                "VALUES (?, ?, ?, ?, ?, ?)"),
            { sale.orderNumber, sale.time, sale.totalQuantity, sale.totalAmount, sale.cashier, sale.remark }))
        return 0;
    // The lines belong to the record just inserted, named by its own ID.
    const qint64 recordId = db.lastInsertId();
    for (const StoredSaleLine& line : sale.lines) {
        if (!db.exec(QStringLiteral("INSERT INTO [销售详情] (关联, 名称, 数量, 单价, 金额, 折后, 备注) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                { recordId, line.name, line.quantity, line.unitPrice, line.amount, line.discounted,
                    line.remark }))
            return 0;
    }
    if (!transaction.commit())
        return 0;
    db.trimCache();
    return recordId;
}

std::optional<int> numberingMode(Connection& db)
{
    // Only a row whose mode reads as a non-zero number counts.
    const auto rows = db.query(
        QStringLiteral("SELECT 全局单号格式 FROM 配置文件 WHERE CAST(全局单号格式 AS INTEGER) <> 0"));
    if (!rows)
        return std::nullopt;
    return rows->empty() ? 0 : wholeFromText(rows->front().text(QStringLiteral("全局单号格式")));
}

std::optional<QString> customOrderPrefix(Connection& db)
{
    const auto rows = db.query(QStringLiteral("SELECT 单号格式 FROM 配置文件 WHERE ID=1"));
    if (!rows)
        return std::nullopt;
    return rows->empty() ? QString() : rows->front().text(QStringLiteral("单号格式"));
}

std::optional<qint64> newestSaleId(Connection& db)
{
    const auto rows = db.query(QStringLiteral("SELECT ID FROM [销售记录] ORDER BY ID DESC LIMIT 1"));
    if (!rows)
        return std::nullopt;
    return rows->empty() ? 0 : rows->front().integer(1);
}

std::optional<QString> orderNumberOf(Connection& db, qint64 id)
{
    const auto rows = db.query(QStringLiteral("SELECT * FROM 销售记录 WHERE ID=?"), { id });
    if (!rows)
        return std::nullopt;
    return rows->empty() ? QString() : rows->front().text(QStringLiteral("销售票号"));
}

} // namespace tillora::Sales
