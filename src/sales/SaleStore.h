#pragma once

#include "sales/Sale.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace tillora {

class Connection;

// What a saved sale stores: one 销售记录 row and one 销售详情 row per line.
struct SaleRecord {
    QString orderNumber;
    QDateTime time;
    QString totalQuantity;
    QString totalAmount;
    QString cashier;
    QString remark;
    std::vector<SaleLine> lines;
    QString till;
    bool takeFreeNumber = false;
    // The payment method, customer and telephone chosen for the sale; empty
    // when their choice is switched off.
    QString paymentMethod;
    QString customer;
    QString telephone;
};

// Stores the record and all its lines in one transaction: either the whole sale
// is stored or nothing of it. Returns the new record's ID, or 0 on failure.
// The record's remark is stored with a blank after it, each line's with a blank before.
// storedNumber, when given, receives the order number the sale is stored under.
qint64 storeSale(Connection& db, const SaleRecord& sale, QString* storedNumber = nullptr);

} // namespace tillora
