#include "records/QueryWindow.h"

#include "common/DateTexts.h"
#include "common/Numbers.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "records/RecordsWindow.h"
#include "store/Database.h"
#include "store/SalesRecords.h"
#include "store/Users.h"
#include "ui_QueryWindow.h"
#include "widgets/WindowPlacement.h"

namespace tillora {

namespace {

const QString kExplanation = QStringLiteral(
    "\r\n* 模糊查找   \r\n1.不一定准确\r\n2.很方便使用\r\n\r\n*精确查找\r\n1.所有条件勾选\r\n2.准确率高");

} // namespace

QueryWindow::QueryWindow(Services services, RecordsWindow& records, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::QueryWindow>())
    , m_services(services)
    , m_records(records)
{
    m_ui->setupUi(this);
    setFixedSize(size());
    placeOnScreen(*this, { 50, 50 });
    m_ui->标签_说明->setText(kExplanation);

    // Both boxes hold the moment the window opens; picking another date keeps
    // that time of day, which ends the range on the end day.
    const QDateTime now = m_services.clock.now();
    m_ui->日期框1->setDateTime(now);
    m_ui->日期框2->setDateTime(now);
    m_ui->日期框1->setEnabled(false);
    m_ui->日期框2->setEnabled(false);
    setEditBoxEnabled(m_ui->编辑框_数量1, false);
    setEditBoxEnabled(m_ui->编辑框_销售金额1, false);
    m_ui->组合框_收银员->setEnabled(false);
    FillCashierBox();

    // The check boxes only switch their boxes on and off: every query reads
    // all boxes, ticked or not.
    connect(m_ui->选择框_时间, &QCheckBox::clicked, this, [this](bool on) {
        m_ui->日期框1->setEnabled(on);
        m_ui->日期框2->setEnabled(on);
    });
    connect(m_ui->选择框_数量, &QCheckBox::clicked, this,
        [this](bool on) { setEditBoxEnabled(m_ui->编辑框_数量1, on); });
    connect(m_ui->选择框_金额, &QCheckBox::clicked, this,
        [this](bool on) { setEditBoxEnabled(m_ui->编辑框_销售金额1, on); });
    connect(m_ui->选择框_收银员, &QCheckBox::clicked, m_ui->组合框_收银员, &QWidget::setEnabled);
    connect(m_ui->按钮1, &QPushButton::clicked, this, &QueryWindow::runQuery);
    connect(m_ui->按钮2, &QPushButton::clicked, this, &QDialog::close);
}

QueryWindow::~QueryWindow() = default;

// A switched-off edit box shows the button face instead of white.
void QueryWindow::setEditBoxEnabled(QLineEdit* box, bool enabled)
{
    box->setEnabled(enabled);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, enabled ? QColor(Qt::white) : palette.color(QPalette::Button));
    box->setPalette(palette);
}

void QueryWindow::FillCashierBox()
{
    QComboBox* box = m_ui->组合框_收银员;
    box->clear();
    const auto cashiers = Users::all(m_services.db);
    if (!cashiers) {
        m_services.prompter.info(QStringLiteral("查询失败！"), this);
        return;
    }
    for (const User& cashier : *cashiers)
        box->addItem(cashier.name, cashier.id);
    box->setCurrentIndex(-1);
    box->clearEditText();
}

// The range runs from midnight of the start day to the end box's moment.
// Every box is read, ticked or not.
void QueryWindow::runQuery()
{
    SalesQuery query;
    query.match = m_ui->单选框_模糊->isChecked() ? SalesQuery::Match::Fuzzy : SalesQuery::Match::Exact;
    query.firstDay = m_ui->日期框1->date();
    query.end = m_ui->日期框2->dateTime();
    query.quantity = m_ui->编辑框_数量1->text();
    query.amount = m_ui->编辑框_销售金额1->text();
    query.cashier = m_ui->组合框_收银员->currentText();
    m_records.FillRecordList(SalesRecords(m_services.db).matching(query));
    m_records.ShowRecordTotals();
}

} // namespace tillora
