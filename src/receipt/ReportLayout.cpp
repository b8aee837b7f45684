/*
 * Draws the sales report down a ReceiptSurface, with texts formatted by ReportTexts. ReportDrawing
 * keeps a running m_y that each line, rule, table heading and row advance, and every x counts from
 * the print offset. DrawSalesReport hands the paper margin to the surface before begin, then draws
 * the sections in a fixed order.
 */
#include "receipt/ReportLayout.h"

#include "common/Money.h"
#include "common/Text.h"

namespace tillora {

namespace ReportTexts {

QString days(const QDate& firstDay, const QDate& lastDay)
{
    const QString first = firstDay.toString(Qt::ISODate);
    // Both days are written in ISO form, and a single day is written once.
    return firstDay == lastDay ? first : first + QStringLiteral(" 至 ") + lastDay.toString(Qt::ISODate);
}

QString groupName(const QString& key)
{
    return key.isEmpty() ? QStringLiteral("未记录") : key;
}

QString hour(int hour)
{
    // Hours are zero-padded, so 9 gives "09:00-10:00" and 23 gives "23:00-24:00".
    return QStringLiteral("%1:00-%2:00")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(hour + 1, 2, 10, QLatin1Char('0'));
}

QString quantity(qint64 hundredths)
{
    return money::plainText(hundredths);
}

} // namespace ReportTexts

namespace {

// 480 units of 0.1 mm is 48 mm, the same width as the receipt.
constexpr int kWidth = 480;
constexpr int kLineHeight = 40;
constexpr int kTitlePoints = 12;
constexpr int kTextPoints = 8;
// Columns of a table row: name, count, amount.
constexpr int kCountColumn = 230;
constexpr int kAmountColumn = 340;
// A name longer than this (in GBK bytes, two for a Chinese character) would
// run into the count: its figures go on a line of their own.
constexpr int kLongestName = 16;

class ReportDrawing {
public:
    // Only the print offset shifts x here; the paper margin is applied by the surface.
    ReportDrawing(ReceiptSurface& surface, const ReportPrintout& report)
        : m_surface(surface)
        , m_report(report)
        , m_x(report.printOffset)
    {
    }

    void draw()
    {
        header();
        totals();
        const SalesReportFigures& f = m_report.figures;
        groups(QStringLiteral("付款方式"), f.byPaymentMethod);
        groups(QStringLiteral("收银员"), f.byCashier);
        hours();
        products(ReportTexts::topByAmount(), f.topByAmount);
        products(ReportTexts::topByQuantity(), f.topByQuantity);
        rule();
        line(QStringLiteral("打印时间：") + m_report.printedAt);
    }

private:
    void header()
    {
        const QString title = m_report.storeName.isEmpty() ? QStringLiteral("销售报表")
                                                           : m_report.storeName + QStringLiteral(" 销售报表");
        m_surface.setFont(kTitlePoints, true);
        // Centred from x 240 on an estimate of 12 units per GBK byte. A 20-byte title starts at
        // 240 − 240 = 0, and max keeps a longer one from starting left of the offset.
        m_surface.writeText(m_x + std::max(0, kWidth / 2 - 12 * gbkLength(title)), 10, title);
        m_surface.setFont(kTextPoints, false);
        // 80 units leaves room below the 12-point title before the first text line.
        m_y = 80;
        line(QStringLiteral("日期：") + ReportTexts::days(m_report.firstDay, m_report.lastDay));
    }

    void totals()
    {
        const ReportFigures& all = m_report.figures.overall;
        rule();
        // The sale count and the item quantity share one line, with the quantity 250 units to the
        // right.
        m_surface.writeText(m_x, m_y, QStringLiteral("销售笔数:%1").arg(all.sales));
        m_surface.writeText(
            m_x + 250, m_y, QStringLiteral("商品数量:") + ReportTexts::quantity(all.itemHundredths));
        m_y += kLineHeight;
        // Amounts on lines of their own: a large one beside another would run off 58 mm paper.
        line(QStringLiteral("销售金额:") + money::text(all.total));
        line(QStringLiteral("折后金额:") + money::text(all.discounted));
    }

    void groups(const QString& title, const std::vector<ReportGroup>& groups)
    {
        table(title, QStringLiteral("笔数"), QStringLiteral("折后金额"));
        for (const ReportGroup& group : groups)
            row(ReportTexts::groupName(group.key), QString::number(group.figures.sales),
                money::text(group.figures.discounted));
    }

    void hours()
    {
        table(QStringLiteral("时段"), QStringLiteral("笔数"), QStringLiteral("折后金额"));
        const auto& byHour = m_report.figures.byHour;
        // byHour is indexed by hour. A row is kept when either its sale count or its discounted
        // amount is nonzero.
        for (size_t hour = 0; hour < byHour.size(); ++hour) {
            if (byHour[hour].sales != 0 || byHour[hour].discounted != 0)
                row(ReportTexts::hour(int(hour)), QString::number(byHour[hour].sales),
                    money::text(byHour[hour].discounted));
        }
    }

    void products(const QString& title, const std::vector<ProductSold>& products)
    {
        table(title, QStringLiteral("数量"), QStringLiteral("金额"));
        for (const ProductSold& product : products)
            row(product.name, ReportTexts::quantity(product.quantityHundredths), money::text(product.amount));
    }

    void table(const QString& title, const QString& count, const QString& amount)
    {
        // Each table begins with a rule, which keeps every section separated from the one above.
        rule();
        m_surface.writeText(m_x, m_y, title);
        m_surface.writeText(m_x + kCountColumn, m_y, count);
        m_surface.writeText(m_x + kAmountColumn, m_y, amount);
        m_y += kLineHeight;
    }

    void row(const QString& name, const QString& count, const QString& amount)
    {
        m_surface.writeText(m_x, m_y, name);
        // A name over 16 bytes, such as 9 Chinese characters (18 bytes), pushes its figures down,
        // so that row takes 80 units instead of 40.
        if (gbkLength(name) > kLongestName)
            m_y += kLineHeight;
        m_surface.writeText(m_x + kCountColumn, m_y, count);
        m_surface.writeText(m_x + kAmountColumn, m_y, amount);
        m_y += kLineHeight;
    }

    void line(const QString& text)
    {
        m_surface.writeText(m_x, m_y, text);
        m_y += kLineHeight;
    }

    void rule()
    {
        // Each rule advances y by 30 in all: 10 above the line and 20 below it.
        m_y += 10;
        m_surface.drawLine(m_x, m_y, m_x + kWidth, m_y);
        m_y += 20;
    }

    ReceiptSurface& m_surface;
    const ReportPrintout& m_report;
    int m_x;
    int m_y = 0;
};

} // namespace

bool DrawSalesReport(ReceiptSurface& surface, const ReportPrintout& report)
{
    // The margin must be set before begin, because PdfSurface passes it to its drawing surface
    // only when the document starts.
    surface.setPaperMargin(report.paperMargin);
    if (!surface.begin())
        return false;
    ReportDrawing(surface, report).draw();
    return true;
}

} // namespace tillora
