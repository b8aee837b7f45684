#include "records/RecordsWindow.h"

#include "common/DateTexts.h"
#include "common/Numbers.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "records/DataReset.h"
#include "records/ListExport.h"
#include "records/QueryWindow.h"
#include "records/RecordDetailWindow.h"
#include "store/Database.h"
#include "store/SalesRecords.h"
#include "store/Session.h"
#include "ui_RecordsWindow.h"
#include "widgets/ReportList.h"
#include "widgets/WindowPlacement.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <algorithm>

namespace tillora {

namespace {

enum Column { Position, OrderNumber, Time, Quantity, Amount, Cashier, Remark, Till };

// Whether the sales come from more than one till: only then does the list name
// the till of each.
bool fromSeveralTills(const std::vector<SavedSale>& records)
{
    return std::any_of(records.begin(), records.end(),
        [&records](const SavedSale& record) { return record.till != records.front().till; });
}

} // namespace

RecordsWindow::RecordsWindow(Services services, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::RecordsWindow>())
    , m_services(services)
{
    m_ui->setupUi(this);
    setFixedSize(size());
    placeOnScreen(*this, { 50, 50 });
    QTreeWidget* list = m_ui->超级列表框1;
    ReportList::setColumns(list, { 50, 90, 126, 50, 80, 60, 115, 60 },
        { Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter,
            Qt::AlignHCenter, Qt::AlignHCenter });
    // The till stands beside the cashier, where it is seen without scrolling;
    // it is shown only for the sales of several tills.
    list->header()->moveSection(Till, Remark);
    list->setColumnHidden(Till, true);
    // A remark of several lines must not make every row as high as it is.
    ReportList::showOneLinePerRow(list);
    m_ui->编辑框_查单号->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*")), m_ui->编辑框_查单号));
    m_ui->编辑框_查单号->installEventFilter(this);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("菜单"));
    connect(m_menu->addAction(QStringLiteral("查看详情")), &QAction::triggered, this,
        &RecordsWindow::openDetails);
    connect(m_menu->addAction(QStringLiteral("删除记录")), &QAction::triggered, this,
        &RecordsWindow::deleteRecord);

    connect(list, &QTreeWidget::currentItemChanged, this, &RecordsWindow::rowChosen);
    connect(list, &QTreeWidget::itemDoubleClicked, this, &RecordsWindow::openDetails);
    connect(list, &QWidget::customContextMenuRequested, this, &RecordsWindow::showContextMenu);
    connect(m_ui->按钮_查看详情, &QPushButton::clicked, this, &RecordsWindow::openDetails);
    connect(m_ui->按钮_搜索, &QPushButton::clicked, this, &RecordsWindow::searchByOrderNumber);
    connect(m_ui->按钮_查询, &QPushButton::clicked, this, &RecordsWindow::openQuery);
    connect(m_ui->按钮_导出表, &QPushButton::clicked, this, &RecordsWindow::exportList);
    connect(m_ui->按钮_管理数据, &QPushButton::clicked, this, &RecordsWindow::resetData);

    if (!m_services.session.isAdministrator()) {
        m_ui->按钮_导出表->setEnabled(false);
        m_ui->按钮_管理数据->setEnabled(false);
    }
    m_ui->按钮_查看详情->setEnabled(false);
    listDay();
}

RecordsWindow::~RecordsWindow() = default;

// The current day from midnight up to now, newest first.
void RecordsWindow::listDay()
{
    FillRecordList(SalesRecords(m_services.db).ofDay(m_services.clock.now()));
    ShowRecordTotals();
}

QString RecordsWindow::recordTimeText(const QString& stored)
{
    // "YYYY-MM-DD HH:MM:SS", read field by field: this runs for every row listed.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch match = form.match(stored);
    if (!match.hasMatch())
        return stored;
    const auto field = [&match](int i) { return match.capturedView(i).toInt(); };
    QString text = QStringLiteral("%1年%2月%3日").arg(field(1)).arg(field(2)).arg(field(3));
    const int hour = field(4), minute = field(5), second = field(6);
    if (second != 0)
        text += QStringLiteral("%1时%2分%3秒").arg(hour).arg(minute).arg(second);
    else if (minute != 0)
        text += QStringLiteral("%1时%2分").arg(hour).arg(minute);
    else if (hour != 0)
        text += QStringLiteral("%1时").arg(hour);
    return text;
}

void RecordsWindow::FillRecordList(std::optional<std::vector<SavedSale>> records)
{
    QTreeWidget* list = m_ui->超级列表框1;
    list->setUpdatesEnabled(false);
    list->clear();
    if (!records) {
        ReportList::fitColumns(list);
        list->setUpdatesEnabled(true);
        m_services.prompter.info(QStringLiteral("查询失败！"), this);
        return;
    }
    list->setColumnHidden(Till, !fromSeveralTills(*records));
    ReportList::fill(
        list, qsizetype(records->size()),
        // The texts move into the list: a search may list thousands of sales.
        [&records](qsizetype i) {
            SavedSale& record = (*records)[size_t(i)];
            return QStringList { std::move(record.orderNumber), recordTimeText(record.time),
                std::move(record.quantity), std::move(record.amount), std::move(record.cashier),
                std::move(record.remark), std::move(record.till) };
        },
        [&records](qsizetype i) { return (*records)[size_t(i)].id; });
    ReportList::fitColumns(list);
    list->setCurrentItem(nullptr);
    list->setUpdatesEnabled(true);
}

QString RecordsWindow::ColumnTotal(const QTreeWidget* list, int column)
{
    double sum = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        sum += numberFromText(list->topLevelItem(i)->text(column));
    return numberText(roundTo(sum, 2));
}

void RecordsWindow::ShowRecordTotals()
{
    m_ui->标签_销售数量->setText(ColumnTotal(m_ui->超级列表框1, Quantity));
    m_ui->标签_总金额->setText(MoneyText(ColumnTotal(m_ui->超级列表框1, Amount)));
}

// A refill leaves no row current but keeps the record chosen last.
void RecordsWindow::rowChosen()
{
    QTreeWidgetItem* item = m_ui->超级列表框1->currentItem();
    if (!item)
        return;
    m_ui->按钮_查看详情->setEnabled(true);
    m_selectedRecordId = ReportList::tag(item);
}

void RecordsWindow::showContextMenu(const QPoint& position)
{
    m_menu->popup(m_ui->超级列表框1->viewport()->mapToGlobal(position));
}

void RecordsWindow::searchByOrderNumber()
{
    const QString number = m_ui->编辑框_查单号->text();
    if (number.isEmpty()) {
        m_services.prompter.info(QStringLiteral("内容不能为空！"), this);
        return;
    }
    FillRecordList(SalesRecords(m_services.db).withOrderNumberContaining(number));
    ShowRecordTotals();
}

// A receipt's order-number barcode scanned into the search box searches at
// once. The scanned code goes into the box whole, also where an order number's
// fixed prefix holds characters the box would not take when typed. Enter typed
// by hand still does nothing here.
bool RecordsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_ui->编辑框_查单号 || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
        m_scanner.keyPressed(*key);
        return false;
    }
    const QString code = m_scanner.scannedCode();
    m_scanner.reset();
    if (code.isEmpty())
        return false;
    m_ui->编辑框_查单号->setText(code);
    searchByOrderNumber();
    // The next scan replaces this one.
    m_ui->编辑框_查单号->selectAll();
    return true;
}

void RecordsWindow::deleteRecord()
{
    Prompter& prompter = m_services.prompter;
    if (!m_services.session.isAdministrator()) {
        prompter.message(
            QStringLiteral("只有管理员才有删除权限！"), QStringLiteral("提示"), Prompter::Icon::None, this);
        return;
    }
    QTreeWidget* list = m_ui->超级列表框1;
    QTreeWidgetItem* current = list->currentItem();
    if (!current) {
        prompter.message(
            QStringLiteral("请选择要删除的行！"), QStringLiteral("提示："), Prompter::Icon::None, this);
        return;
    }
    if (!SalesRecords(m_services.db).deleteRecord(ReportList::tag(current))) {
        prompter.info(QStringLiteral("数据删除失败"), this);
        return;
    }
    // Removing the current row would make its neighbour current and selected,
    // and the next 删除记录 would take that record without anyone choosing it.
    // After a deletion no row is chosen, and the deleted record is no longer
    // offered for the details.
    {
        const QSignalBlocker quiet(list);
        delete current;
        list->setCurrentItem(nullptr);
        list->clearSelection();
    }
    m_selectedRecordId.reset();
    m_ui->按钮_查看详情->setEnabled(false);
    ReportList::renumber(list);
    // The totals follow the list at once.
    ShowRecordTotals();
}

void RecordsWindow::openDetails()
{
    RecordDetailWindow details(m_services, m_selectedRecordId, this);
    details.exec();
}

void RecordsWindow::exportList()
{
    exportListToExcel(*m_ui->超级列表框1, m_services, this);
}

void RecordsWindow::resetData()
{
    DataReset(m_services, m_onRestart).run(this);
}

void RecordsWindow::openQuery()
{
    QueryWindow query(m_services, *this, this);
    query.exec();
}

} // namespace tillora
