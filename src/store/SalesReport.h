#pragma once

#include "common/Money.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace tillora {

class Connection;

// What a number of sales came to. Amounts are whole cents; the items (the sum
// of the sales' quantities) are hundredths, as quantities have two decimals.
struct ReportFigures {
    qint64 sales = 0;
    qint64 itemHundredths = 0;
    money::Cents total = 0; // the sum of the records' 金额
    money::Cents discounted = 0; // the sum of their lines' 折后
    bool operator==(const ReportFigures&) const = default;
};

// The figures of the sales that share a payment method or a cashier. The key
// is empty for sales stored without one (those saved before the payment method
// was kept, or with its choice switched off): the window names that group.
struct ReportGroup {
    QString key;
    ReportFigures figures;
};

// What one product (a line's 名称) sold in the range.
struct ProductSold {
    QString name;
    qint64 quantityHundredths = 0;
    money::Cents amount = 0; // the sum of the lines' 金额
    money::Cents discounted = 0; // the sum of the lines' 折后
};

struct SalesReportFigures {
    ReportFigures overall;
    // Largest total first; equal totals by key.
    std::vector<ReportGroup> byPaymentMethod;
    std::vector<ReportGroup> byCashier;
    // Index: the hour of 销售时间, 0 to 23.
    std::array<ReportFigures, 24> byHour {};
    // The ten products that sold the most by amount and by quantity, largest
    // first; equal ones by name.
    std::vector<ProductSold> topByAmount;
    std::vector<ProductSold> topByQuantity;
};

// One day's takings: every day of the range has one, days without sales too.
struct DayTakings {
    QDate day;
    qint64 sales = 0;
    money::Cents total = 0;
    money::Cents discounted = 0;
};

// The owner's report over the stored sales. The range runs from firstDay 00:00:00
// to the end of lastDay, compared in the stored form of 销售时间 so that its
// index finds the range. A deleted sale has no record and counts nowhere;
// texts that hold no number count as 0. Nothing when a statement failed.
namespace SalesReport {

inline constexpr int kTopProducts = 10;

// The number a money or quantity text (UTF-8) starts with, in hundredths,
// rounded halves away from zero, read as the records window's totals read it;
// 0 for a text that starts with none.
qint64 hundredthsOf(QByteArrayView text);

std::optional<SalesReportFigures> figures(Connection& db, const QDate& firstDay, const QDate& lastDay);
std::optional<std::vector<DayTakings>> takingsPerDay(
    Connection& db, const QDate& firstDay, const QDate& lastDay);

} // namespace SalesReport
} // namespace tillora
