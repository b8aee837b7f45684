/*
 * Copies a SaleRecord field by field into a StoredSale and hands it, with storedNumber, to
 * Sales::store, whose result it returns.
 */
#include "sales/SaleStore.h"

#include "common/DateTexts.h"
#include "store/Sales.h"

namespace tillora {

qint64 storeSale(Connection& db, const SaleRecord& sale, QString* storedNumber)
{
    const QString blank = QStringLiteral(" ");
    // The empty braces fill the lines slot, which the loop below fills instead.
    StoredSale stored { sale.orderNumber, StoredDateTime(sale.time), sale.totalQuantity, sale.totalAmount,
        sale.cashier, sale.remark + blank, {}, sale.till, sale.takeFreeNumber, sale.paymentMethod,
        sale.customer, sale.telephone };
    const QString lineRemark = blank + sale.remark;
    stored.lines.reserve(sale.lines.size());
    for (const SaleLine& line : sale.lines)
        stored.lines.push_back({ line[SaleLine::Name], line[SaleLine::Quantity], line[SaleLine::UnitPrice],
            line[SaleLine::Amount], line[SaleLine::Discounted], lineRemark });
    return Sales::store(db, stored, storedNumber);
}

} // namespace tillora
