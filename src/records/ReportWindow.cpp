/*
 * Shows a sales report for the days in the two date boxes. showReport reads the figures for that
 * range, and the daily takings for the 60 days ending on its last day. showFigures then fills the
 * labels, the five lists and the hourly bar chart, and showTakings draws the two 30-day lines. The
 * figures and their days are kept in m_figures, m_firstDay and m_lastDay, and printing and export
 * work only from that stored copy, not from the date boxes. Both charts are built once in the
 * constructor, and each refresh replaces their series and axes.
 */
#include "records/ReportWindow.h"

#include "common/DateTexts.h"
#include "common/Money.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "receipt/ReceiptPrinter.h"
#include "receipt/ReportLayout.h"
#include "records/ListExport.h"
#include "records/XlsWriter.h"
#include "store/Config.h"
#include "store/Session.h"
#include "ui_ReportWindow.h"
#include "widgets/ReportList.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGuiApplication>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>

namespace tillora {

namespace {

// Length of each of the two compared periods; 2 * kComparedDays days are read and split in half.
constexpr int kComparedDays = 30;

// For the charts only, which plot yuan as double: 12345 cents gives 123.45. Texts use money::text
// instead.
double yuan(money::Cents cents)
{
    return double(cents) / 100.0;
}

// Gives the holder a new layout holding only the chart view, so it is called once per holder; the
// view is parented to the holder and goes with the window.
QChartView* addChart(QWidget* holder, const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* view = new QChartView(chart, holder);
    view->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return view;
}

// The chart's series and axes made anew, the old ones deleted with them.
void clearChart(QChart* chart)
{
    // removeAllSeries deletes the series itself, but removeAxis only detaches an axis and hands it
    // back, so each one is deleted here.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

// A value axis from 0 to a round number above the highest value, never empty.
QValueAxis* amountAxis(double highest)
{
    auto* axis = new QValueAxis;
    // When every value is 0, a 0 to 0 range would be degenerate, so 0 to 1 is used;
    // applyNiceNumbers then widens the top to round tick values.
    axis->setRange(0, highest > 0 ? highest : 1.0);
    axis->applyNiceNumbers();
    axis->setLabelFormat(QStringLiteral("%.0f"));
    return axis;
}

// Column order matches the group-list headers in setUpLists and the export titles after their
// section column.
QStringList figureCells(const QString& name, const ReportFigures& f)
{
    return { name, QString::number(f.sales), ReportTexts::quantity(f.itemHundredths), money::text(f.total),
        money::text(f.discounted) };
}

// A product row has no count of sales, so it is one cell shorter than a figure row; exportReport
// pads it.
QStringList productCells(const ProductSold& p)
{
    return { p.name, ReportTexts::quantity(p.quantityHundredths), money::text(p.amount),
        money::text(p.discounted) };
}

void fillRows(QTreeWidget* list, const std::vector<QStringList>& rows)
{
    // Widths are refitted after every fill, so they follow the new texts.
    ReportList::fill(
        list, qsizetype(rows.size()), [&](qsizetype i) { return rows[size_t(i)]; },
        [](qsizetype) { return 0; });
    ReportList::fitColumns(list);
}

} // namespace

ReportWindow::ReportWindow(Services services, Printers& printers, QWidget* parent)
    : QDialog(parent)
    , m_services(services)
    , m_printers(printers)
    , m_ui(std::make_unique<Ui::ReportWindow>())
{
    // Must run before addChart, whose holder widgets come from the form.
    m_ui->setupUi(this);
    m_hourChart = addChart(m_ui->图表_时段, QStringLiteral("各时段销售额（元）"));
    m_dayChart = addChart(m_ui->图表_每日, QStringLiteral("每日销售额（元）"));
    setUpLists();
    connect(m_ui->按钮_统计, &QPushButton::clicked, this, &ReportWindow::showReport);
    connect(m_ui->按钮_今天, &QPushButton::clicked, this, &ReportWindow::showToday);
    connect(m_ui->按钮_打印, &QPushButton::clicked, this, &ReportWindow::printReport);
    connect(m_ui->按钮_导出, &QPushButton::clicked, this, &ReportWindow::exportReport);
    // The window opens already showing today's report.
    showToday();
}

ReportWindow::~ReportWindow() = default;

void ReportWindow::setUpLists()
{
    const auto groupList = [](QTreeWidget* list, const QString& name) {
        list->setHeaderLabels({ QStringLiteral("序号"), name, QStringLiteral("笔数"),
            QStringLiteral("商品数量"), QStringLiteral("销售金额"), QStringLiteral("折后金额") });
        // The three group lists share these six columns; the product lists below have five.
        ReportList::setColumns(list, { 40, 110, 50, 70, 80, 80 });
    };
    groupList(m_ui->列表_付款方式, QStringLiteral("付款方式"));
    groupList(m_ui->列表_收银员, QStringLiteral("收银员"));
    groupList(m_ui->列表_时段, QStringLiteral("时段"));
    for (QTreeWidget* list : { m_ui->列表_按金额, m_ui->列表_按数量 }) {
        list->setHeaderLabels({ QStringLiteral("序号"), QStringLiteral("商品名称"), QStringLiteral("数量"),
            QStringLiteral("销售金额"), QStringLiteral("折后金额") });
        ReportList::setColumns(list, { 40, 150, 60, 80, 80 });
    }
    // Covers every tree list in the form, the five set up above included.
    for (QTreeWidget* list : findChildren<QTreeWidget*>()) {
        list->setRootIsDecorated(false);
        ReportList::showOneLinePerRow(list);
    }
}

void ReportWindow::showToday()
{
    // Both boxes get the clock's today, so the report covers a single day.
    const QDate today = m_services.clock.now().date();
    m_ui->日期框_开始->setDate(today);
    m_ui->日期框_结束->setDate(today);
    showReport();
}

void ReportWindow::showReport()
{
    const QDate first = m_ui->日期框_开始->date();
    const QDate last = m_ui->日期框_结束->date();
    // A reversed range is refused before any query; the report and m_figures stay as they were.
    if (first > last) {
        m_services.prompter.info(QStringLiteral("开始日期不能晚于结束日期！"), this);
        return;
    }
    // Years of a large shop's sales take a moment to add up.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Takings are read only when the figures succeeded. Their range starts at last + 1 − 60, i.e.
    // 59 days before the last day, giving 60 days that end on it.
    m_figures = SalesReport::figures(m_services.db, first, last);
    const auto takings = m_figures
        ? SalesReport::takingsPerDay(m_services.db, last.addDays(1 - 2 * kComparedDays), last)
        : std::nullopt;
    QGuiApplication::restoreOverrideCursor();
    // Either failure also drops the figures, so print and export refuse until a query succeeds.
    // The stored days keep their old values but go unused while m_figures is empty.
    if (!m_figures || !takings) {
        m_figures.reset();
        clearReport();
        m_services.prompter.info(QStringLiteral("查询失败！"), this);
        return;
    }
    // Stored only after success, so printouts and exports name the days of the figures shown, even
    // if the boxes were edited since.
    m_firstDay = first;
    m_lastDay = last;
    showFigures(*m_figures);
    showTakings(*takings);
}

void ReportWindow::clearReport()
{
    // Default figures give zeroed labels and empty lists; an empty takings vector draws two empty,
    // unnamed lines on the 1 to 30 axis.
    showFigures({});
    showTakings({});
}

void ReportWindow::showFigures(const SalesReportFigures& f)
{
    m_ui->标签_笔数->setText(QStringLiteral("销售笔数：%1").arg(f.overall.sales));
    m_ui->标签_数量->setText(QStringLiteral("商品数量：") + ReportTexts::quantity(f.overall.itemHundredths));
    m_ui->标签_金额->setText(QStringLiteral("销售金额：") + money::text(f.overall.total));
    m_ui->标签_折后->setText(QStringLiteral("折后金额：") + money::text(f.overall.discounted));

    const auto groupRows = [](const std::vector<ReportGroup>& groups) {
        std::vector<QStringList> rows;
        for (const ReportGroup& group : groups)
            rows.push_back(figureCells(ReportTexts::groupName(group.key), group.figures));
        return rows;
    };
    fillRows(m_ui->列表_付款方式, groupRows(f.byPaymentMethod));
    fillRows(m_ui->列表_收银员, groupRows(f.byCashier));
    std::vector<QStringList> hours;
    for (size_t hour = 0; hour < f.byHour.size(); ++hour) {
        // Hours whose figures are all zero are left out of the list. The chart below still has a
        // bar for every entry of byHour.
        if (f.byHour[hour] != ReportFigures {})
            hours.push_back(figureCells(ReportTexts::hour(int(hour)), f.byHour[hour]));
    }
    fillRows(m_ui->列表_时段, hours);
    const auto productRows = [](const std::vector<ProductSold>& products) {
        std::vector<QStringList> rows;
        for (const ProductSold& product : products)
            rows.push_back(productCells(product));
        return rows;
    };
    fillRows(m_ui->列表_按金额, productRows(f.topByAmount));
    fillRows(m_ui->列表_按数量, productRows(f.topByQuantity));

    QChart* chart = m_hourChart->chart();
    clearChart(chart);
    // One bar per entry of byHour, showing the amount after discount.
    auto* set = new QBarSet(QStringLiteral("折后金额"));
    double highest = 0;
    for (size_t hour = 0; hour < f.byHour.size(); ++hour) {
        *set << yuan(f.byHour[hour].discounted);
        highest = std::max(highest, yuan(f.byHour[hour].discounted));
    }
    auto* series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    // Every third hour named: 24 names would not fit on a chart half the window wide.
    auto* hoursAxis = new QCategoryAxis;
    // Runs from −0.5 to size − 0.5 so that each bar index sits on a whole value; with 24 hours,
    // labels fall at 0, 3, …, 21.
    hoursAxis->setRange(-0.5, double(f.byHour.size()) - 0.5);
    hoursAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int hour = 0; hour < int(f.byHour.size()); hour += 3)
        hoursAxis->append(QString::number(hour), hour);
    hoursAxis->setTitleText(QStringLiteral("时"));
    chart->addAxis(hoursAxis, Qt::AlignBottom);
    series->attachAxis(hoursAxis);
    QValueAxis* amounts = amountAxis(highest);
    chart->addAxis(amounts, Qt::AlignLeft);
    series->attachAxis(amounts);
    // The chart has a single series, so no legend is shown.
    chart->legend()->setVisible(false);
}

// The last 30 of the days given against the 30 before them, day by day.
void ReportWindow::showTakings(const std::vector<DayTakings>& days)
{
    QChart* chart = m_dayChart->chart();
    clearChart(chart);
    auto* recent = new QLineSeries;
    auto* previous = new QLineSeries;
    double highest = 0;
    // Only exactly 60 days are plotted. days[0..29] form the previous period and days[30..59] the
    // recent one. Any other count leaves both lines empty, but the axes are still drawn.
    if (days.size() == size_t(2 * kComparedDays)) {
        recent->setName(QStringLiteral("近30天（%1 至 %2）")
                            .arg(days[kComparedDays].day.toString(QStringLiteral("MM-dd")),
                                days.back().day.toString(QStringLiteral("MM-dd"))));
        previous->setName(QStringLiteral("前30天（%1 至 %2）")
                              .arg(days.front().day.toString(QStringLiteral("MM-dd")),
                                  days[kComparedDays - 1].day.toString(QStringLiteral("MM-dd"))));
        // Both lines share x values 1 to 30, so the same day of each period lines up: x=1 is
        // days[0] on one line and days[30] on the other.
        for (int i = 0; i < kComparedDays; ++i) {
            previous->append(i + 1, yuan(days[size_t(i)].discounted));
            recent->append(i + 1, yuan(days[size_t(i + kComparedDays)].discounted));
            highest = std::max({ highest, yuan(days[size_t(i)].discounted),
                yuan(days[size_t(i + kComparedDays)].discounted) });
        }
    }
    chart->addSeries(previous);
    chart->addSeries(recent);
    auto* dayAxis = new QValueAxis;
    dayAxis->setRange(1, kComparedDays);
    // 30 / 5 + 1 gives 7 ticks spread evenly from 1 to 30.
    dayAxis->setTickCount(kComparedDays / 5 + 1);
    dayAxis->setLabelFormat(QStringLiteral("%d"));
    dayAxis->setTitleText(QStringLiteral("第几天"));
    chart->addAxis(dayAxis, Qt::AlignBottom);
    QValueAxis* amounts = amountAxis(highest);
    chart->addAxis(amounts, Qt::AlignLeft);
    // Each series can attach the axes only after both it and the axes have been added to the
    // chart, which the order above ensures.
    for (QLineSeries* series : { previous, recent }) {
        series->attachAxis(dayAxis);
        series->attachAxis(amounts);
    }
    chart->legend()->setVisible(true);
}

ReportPrintout ReportWindow::printout() const
{
    // Requires m_figures to hold a value, which printReport checks. The store name is read from
    // the config each time a report is printed.
    Config config(m_services.db, m_services.prompter);
    ReportPrintout report;
    report.storeName = config.readText(QStringLiteral("店名"));
    report.firstDay = m_firstDay;
    report.lastDay = m_lastDay;
    report.printedAt = StoredDateTime(m_services.clock.now());
    report.figures = *m_figures;
    report.paperMargin = m_services.session.printOptions.paperMargin;
    report.printOffset = m_services.session.printOptions.printOffset;
    return report;
}

void ReportWindow::printReport()
{
    if (!m_figures) {
        m_services.prompter.info(QStringLiteral("没有可以打印的数据！"), this);
        return;
    }
    const ReportPrintout report = printout();
    // Printer settings come from the settings file that belongs to this database.
    ReceiptPrinter printer(m_printers, ReceiptPrinter::settingsFileOf(m_services.db));
    // The job's title in letters and digits, as print queues name files by it.
    const QString title = QStringLiteral("report") + m_firstDay.toString(QStringLiteral("yyyyMMdd"));
    // On failure, the printer's problem text is shown and the report can be printed again.
    if (!printer.printDocument(
            [&](ReceiptSurface& surface) { return DrawSalesReport(surface, report); }, title))
        m_services.prompter.message(
            QStringLiteral("报表没有打印出来：%1。\n请检查打印机后再打印。").arg(printer.problem()),
            Prompter::defaultTitle(), Prompter::Icon::Warning, this);
}

void ReportWindow::exportReport()
{
    if (!m_figures) {
        m_services.prompter.message(
            QStringLiteral("没有数据可以导出！"), QStringLiteral("提示："), Prompter::Icon::None, this);
        return;
    }
    const SalesReportFigures& f = *m_figures;
    XlsSheet sheet;
    // The first column names the section of each row, and the rest follow figureCells.
    sheet.titles = { QStringLiteral("项目"), QStringLiteral("名称"), QStringLiteral("笔数"),
        QStringLiteral("商品数量"), QStringLiteral("销售金额"), QStringLiteral("折后金额") };
    const auto add = [&](const QString& section, QStringList cells) {
        cells.prepend(section);
        sheet.rows.push_back(std::move(cells));
    };
    // The date row holds only the section and the range text.
    add(QStringLiteral("日期"), { ReportTexts::days(m_firstDay, m_lastDay) });
    // The total row has an empty name cell.
    add(QStringLiteral("合计"), figureCells({}, f.overall));
    for (const ReportGroup& group : f.byPaymentMethod)
        add(QStringLiteral("付款方式"), figureCells(ReportTexts::groupName(group.key), group.figures));
    for (const ReportGroup& group : f.byCashier)
        add(QStringLiteral("收银员"), figureCells(ReportTexts::groupName(group.key), group.figures));
    for (size_t hour = 0; hour < f.byHour.size(); ++hour) {
        if (f.byHour[hour] != ReportFigures {})
            add(QStringLiteral("时段"), figureCells(ReportTexts::hour(int(hour)), f.byHour[hour]));
    }
    const auto addProducts = [&](const QString& section, const std::vector<ProductSold>& products) {
        for (const ProductSold& p : products) {
            QStringList cells = productCells(p);
            cells.insert(1, QString()); // no count of sales for a product
            add(section, cells);
        }
    };
    addProducts(ReportTexts::topByAmount(), f.topByAmount);
    addProducts(ReportTexts::topByQuantity(), f.topByQuantity);
    // The file name is today's date stamp followed by the report name.
    exportSheetToExcel(
        sheet, DateStamp(m_services.clock.now()) + QStringLiteral("销售报表"), m_services, this);
}

} // namespace tillora
