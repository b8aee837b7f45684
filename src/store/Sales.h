#pragma once

#include "store/Connection.h"

#include <QString>
#include <optional>
#include <vector>

namespace tillora {

// One line of a sale as it is stored in 销售详情, every value as its text.
struct StoredSaleLine {
    QString name;
    QString quantity;
    QString unitPrice;
    QString amount;
    QString discounted;
    QString remark;
};

// A sale as it is stored: one 销售记录 row (time as "YYYY-MM-DD HH:MM:SS") and its lines.
struct StoredSale {
    QString orderNumber;
    QString time;
    QString totalQuantity;
    QString totalAmount;
    QString cashier;
    QString remark;
    std::vector<StoredSaleLine> lines;
    // The till that stores it (收银台).
    QString till;
    // Where several tills number their sales in one database: a number that
    // another till has stored meanwhile gives way to the next free one.
    bool takeFreeNumber = false;
    // How the sale was paid (付款方式), and for whom (客户, 电话), as the sales
    // window showed them; empty when its choice was switched off.
    QString paymentMethod;
    QString customer;
    QString telephone;
};

// Saved sales and what order numbering reads from the database.
namespace Sales {

// Stores the record and all its lines in one transaction: the whole sale or
// nothing of it. Returns the new record's ID, or 0 when anything failed.
// storedNumber, when given, receives the order number the sale is stored under.
qint64 store(Connection& db, const StoredSale& sale, QString* storedNumber = nullptr);

// The order number that follows the newest one stored when this number is
// taken already; the number itself when it is free; nothing when a query failed.
std::optional<QString> freeOrderNumber(Connection& db, const QString& number);

// The numbering mode of 配置文件 as a whole number; 0 when no row holds a
// non-zero mode; nothing when the query failed.
std::optional<int> numberingMode(Connection& db);
// The fixed order-number prefix (单号格式); "" when the record is missing;
// nothing when the query failed.
std::optional<QString> customOrderPrefix(Connection& db);
// The ID of the newest sales record; 0 when there is none; nothing when the query failed.
std::optional<qint64> newestSaleId(Connection& db);
// The order number of the record with this ID; "" when there is no such
// record; nothing when the query failed.
std::optional<QString> orderNumberOf(Connection& db, qint64 id);

} // namespace Sales
} // namespace tillora
