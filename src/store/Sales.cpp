/*
 * Writes a sale and its lines to 销售记录 and 销售详情, and reads the few values that order numbering
 * needs. store opens a transaction and takes the saving lock. When the sale asks for a free
 * number, store gets it from freeOrderNumber inside that same transaction, so the check and the
 * insert see one state. freeOrderNumber uses isStored for each candidate, and newestSaleId with
 * orderNumberOf to start past the newest stored sequence. Each reader returns nothing when its
 * query failed, and a plain empty value when no row matched.
 */
#include "store/Sales.h"

#include "common/Numbers.h"
#include "store/Sql.h"

#include <algorithm>

namespace tillora::Sales {

namespace {

// The seven digits at the end of an order number.
constexpr int kSequenceDigits = 7;

// The return value tells whether the query ran, and stored is written only when it did, so callers
// must check the result before reading stored.
bool isStored(Connection& db, const QString& number, bool& stored)
{
    const auto rows
        = db.query(QStringLiteral("SELECT 1 FROM 销售记录 WHERE 销售票号 = ? LIMIT 1"), { number });
    if (!rows)
        return false;
    stored = !rows->empty();
    return true;
}

// A choice that was switched off is stored as no value at all, as old sales have.
QVariant orNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// A tail that holds a non-digit reads as 0, because toLongLong fails on it.
qint64 sequenceOf(const QString& number)
{
    return number.right(kSequenceDigits).toLongLong();
}

} // namespace

std::optional<QString> freeOrderNumber(Connection& db, const QString& number)
{
    bool stored = false;
    if (!isStored(db, number, stored))
        return std::nullopt;
    if (!stored)
        return number;
    const auto newestId = newestSaleId(db);
    const auto newest = newestId ? orderNumberOf(db, *newestId) : std::nullopt;
    if (!newest)
        return std::nullopt;
    const QString prefix = number.left(number.size() - kSequenceDigits);
    // Starting from the larger of the two tails skips numbers another till has already passed.
    // With the number ending 0000042 taken and the newest ending 0000045, the first candidate ends
    // 0000046, then 0000047 if that one is stored too.
    qint64 sequence = std::max(sequenceOf(number), sequenceOf(*newest));
    QString candidate;
    do {
        candidate = prefix + QStringLiteral("%1").arg(++sequence, kSequenceDigits, 10, QLatin1Char('0'));
        if (!isStored(db, candidate, stored))
            return std::nullopt;
    } while (stored);
    return candidate;
}

qint64 store(Connection& db, const StoredSale& sale, QString* storedNumber)
{
    Transaction transaction(db);
    // Every early return below leaves the transaction uncommitted, so no part of a half-written
    // sale is committed.
    if (!transaction.isActive() || !db.lockForSaving())
        return 0;
    QString number = sale.orderNumber;
    if (sale.takeFreeNumber) {
        const auto free = freeOrderNumber(db, number);
        if (!free)
            return 0;
        number = *free;
    }
    if (!db.exec(QStringLiteral("INSERT INTO 销售记录 (销售票号, 销售时间, 数量, 金额, 收银员, 备注, 收银台, "
                                "付款方式, 客户, 电话) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { number, sale.time, sale.totalQuantity, sale.totalAmount, sale.cashier, sale.remark, sale.till,
                orNull(sale.paymentMethod), orNull(sale.customer), orNull(sale.telephone) }))
        return 0;
    // The lines belong to the record just inserted, named by its own ID.
    const qint64 recordId = db.lastInsertId();
    for (const StoredSaleLine& line : sale.lines) {
        if (!db.exec(QStringLiteral("INSERT INTO 销售详情 (关联, 名称, 数量, 单价, 金额, 折后, 备注) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                { recordId, line.name, line.quantity, line.unitPrice, line.amount, line.discounted,
                    line.remark }))
            return 0;
    }
    if (!transaction.commit())
        return 0;
    db.trimCache();
    // The number is reported only after the commit, because a free number taken above may differ
    // from sale.orderNumber.
    if (storedNumber)
        *storedNumber = number;
    return recordId;
}

std::optional<int> numberingMode(Connection& db)
{
    // Only a row whose mode reads as a non-zero number counts.
    const auto rows = db.query(QStringLiteral("SELECT 全局单号格式 FROM 配置文件 WHERE %1 <> 0")
                                   .arg(Sql::leadingInteger(db, QStringLiteral("全局单号格式"))));
    if (!rows)
        return std::nullopt;
    // When several rows hold a non-zero mode, the first row returned decides.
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
    const auto rows = db.query(QStringLiteral("SELECT ID FROM 销售记录 ORDER BY ID DESC LIMIT 1"));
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
