#pragma once

#include "receipt/ReceiptSurface.h"
#include "store/SalesReport.h"

#include <QDate>
#include <QString>

namespace tillora {

// What the printed report shows: the shop, the days, when it was printed and
// the figures.
struct ReportPrintout {
    QString storeName;
    QDate firstDay;
    QDate lastDay;
    QString printedAt;
    SalesReportFigures figures;
    // The receipt's paper margin and print offset, in 0.1 mm.
    int paperMargin = 0;
    int printOffset = 0;
};

namespace ReportTexts {
// "2026-12-12", or "2026-12-01 至 2026-12-12" for a range.
QString days(const QDate& firstDay, const QDate& lastDay);
// A payment method or cashier as listed; sales stored without one are "未记录".
QString groupName(const QString& key);
// "09:00-10:00".
QString hour(int hour);
// The titles of the ten best-selling products by amount and by quantity.
inline QString topByAmount()
{
    return QStringLiteral("销售额前十");
}
inline QString topByQuantity()
{
    return QStringLiteral("销量前十");
}
// Quantities in hundredths as the sales window shows them: "12.5", "3".
QString quantity(qint64 hundredths);
} // namespace ReportTexts

// Draws the report down the receipt's width (48 mm), in the receipt's fonts:
// the totals, then the breakdowns by payment method, cashier and hour (hours
// without sales left out), then the ten best-selling products by amount and by
// quantity. The printer target starts its document first; false when it cannot.
bool DrawSalesReport(ReceiptSurface& surface, const ReportPrintout& report);

} // namespace tillora
