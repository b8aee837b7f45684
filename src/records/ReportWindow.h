#pragma once

#include "store/SalesReport.h"
#include "widgets/Services.h"

#include <QDialog>
#include <memory>
#include <optional>

namespace Ui {
class ReportWindow;
}

class QChartView;

namespace tillora {

class Printers;
struct ReportPrintout;

// The owner's report: for a day or a range of days, the number of sales, the
// items, the total and the total after discount, broken down by payment method,
// cashier and hour, the ten best-selling products, and two charts: takings by
// hour, and takings per day over the 30 days up to the last day beside the 30
// before them. Printed on the receipt printer or exported to a workbook.
class ReportWindow : public QDialog {
    Q_OBJECT
public:
    ReportWindow(Services services, Printers& printers, QWidget* parent = nullptr);
    ~ReportWindow() override;

    Ui::ReportWindow& ui() { return *m_ui; }
    QChartView& hourChart() { return *m_hourChart; }
    QChartView& dayChart() { return *m_dayChart; }

    // Reads the chosen days' figures and shows them; a failed query empties
    // the report and says "查询失败！".
    void showReport();
    void showToday();
    void printReport();
    void exportReport();

private:
    void setUpLists();
    void showFigures(const SalesReportFigures& figures);
    void showTakings(const std::vector<DayTakings>& days);
    void clearReport();
    ReportPrintout printout() const;

    Services m_services;
    Printers& m_printers;
    std::unique_ptr<Ui::ReportWindow> m_ui;
    QChartView* m_hourChart;
    QChartView* m_dayChart;
    // The figures shown and the days they are of.
    std::optional<SalesReportFigures> m_figures;
    QDate m_firstDay;
    QDate m_lastDay;
};

} // namespace tillora
