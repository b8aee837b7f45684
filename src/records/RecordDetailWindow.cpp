#include "records/RecordDetailWindow.h"

#include "common/Money.h"
#include "platform/Prompter.h"
#include "records/ListExport.h"
#include "sales/SaleEntryPanel.h"
#include "store/Database.h"
#include "store/SalesRecords.h"
#include "store/Session.h"
#include "ui_RecordDetailWindow.h"
#include "widgets/ReportList.h"
#include "widgets/WindowPlacement.h"

#include <QRegularExpressionValidator>

namespace tillora {

namespace {

enum Column { Number, Name, Quantity, UnitPrice, Amount, Discounted };

} // namespace

QString RecordDetailWindow::contactNotice()
{
    return QStringLiteral("使用中如有任何疑问或建议，\r\n欢迎随时与我们联系，\r\n联系电话：400-820-6618");
}

RecordDetailWindow::RecordDetailWindow(Services services, std::optional<qint64> recordId, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::RecordDetailWindow>())
    , m_services(services)
    , m_recordId(recordId)
{
    m_ui->setupUi(this);
    setFixedSize(size());
    placeOnScreen(*this, { 50, 50 });
    ReportList::setColumns(m_ui->超级列表框1, { 50, 120, 100, 100, 100, 100 },
        { Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter,
            Qt::AlignHCenter });

    // An ordinary user may only look at the lines.
    if (!m_services.session.isAdministrator()) {
        for (QPushButton* button : { m_ui->按钮_添加, m_ui->按钮_修改, m_ui->按钮_删除, m_ui->按钮_导出 })
            button->setEnabled(false);
    }
    // The edit box lies over the drop-down's text: it shows the chosen
    // discount and is the one the factor is read from.
    m_ui->组合框_折扣->addItems(SaleEntryPanel::discountPresets());
    m_ui->编辑框_折扣->raise();
    m_ui->编辑框_折扣->setText(QStringLiteral("10"));
    m_ui->编辑框_备注->setText(contactNotice());
    // Quantity and price take plain decimal numbers only, no larger than a line
    // may hold: no exponent, inf or nan can be typed. What reaches the boxes
    // otherwise (a stored line chosen) is checked by 添加 and 修改.
    m_ui->编辑框_数量->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?\\d{0,6}(\\.\\d{0,9})?")), m_ui->编辑框_数量));
    m_ui->编辑框_单价->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?\\d{0,9}(\\.\\d{0,9})?")), m_ui->编辑框_单价));

    connect(m_ui->超级列表框1, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current) { lineSelected(current); });
    connect(m_ui->按钮_添加, &QPushButton::clicked, this, &RecordDetailWindow::addLine);
    connect(m_ui->按钮_修改, &QPushButton::clicked, this, &RecordDetailWindow::modifyLine);
    connect(m_ui->按钮_删除, &QPushButton::clicked, this, &RecordDetailWindow::deleteLine);
    connect(m_ui->选择框_折扣, &QCheckBox::clicked, this, &RecordDetailWindow::discountClicked);
    connect(m_ui->组合框_折扣, &QComboBox::activated, this,
        [this](int index) { m_ui->编辑框_折扣->setText(m_ui->组合框_折扣->itemText(index)); });
    connect(m_ui->按钮_关闭, &QPushButton::clicked, this, &QDialog::close);
    connect(m_ui->按钮_导出, &QPushButton::clicked, this,
        [this] { exportListToExcel(*m_ui->超级列表框1, m_services, this); });

    fillLines();
    // The name box, not the list, takes the focus: a list that takes the
    // keyboard focus makes its first row current by itself, and 修改 or 删除
    // would then act on a line nobody chose.
    m_ui->编辑框_名称->setFocus();
}

RecordDetailWindow::~RecordDetailWindow() = default;

void RecordDetailWindow::fillLines()
{
    QTreeWidget* list = m_ui->超级列表框1;
    list->clear();
    if (!m_recordId)
        return;
    const auto lines = SalesRecords(m_services.db).lines(*m_recordId);
    if (!lines) {
        m_services.prompter.info(QStringLiteral("查询失败！"), this);
        return;
    }
    ReportList::fill(
        list, qsizetype(lines->size()),
        [&lines](qsizetype i) {
            const SavedSaleLine& line = (*lines)[size_t(i)];
            return QStringList { line.name, line.quantity, line.unitPrice, line.amount, line.discounted };
        },
        [&lines](qsizetype i) { return (*lines)[size_t(i)].id; });
}

// The boxes take the row's name, quantity and price; the list has no remark
// column, so the remark box starts empty. The discount controls stay as they are.
void RecordDetailWindow::lineSelected(QTreeWidgetItem* current)
{
    if (!current)
        return;
    m_ui->编辑框_名称->setText(current->text(Name));
    m_ui->编辑框_数量->setText(current->text(Quantity));
    m_ui->编辑框_单价->setText(current->text(UnitPrice));
    m_ui->编辑框_备注->setText(QString());
}

void RecordDetailWindow::discountClicked(bool on)
{
    m_ui->编辑框_折扣->setEnabled(on);
    m_ui->组合框_折扣->setEnabled(on);
}

std::optional<RecordDetailWindow::LineAmounts> RecordDetailWindow::lineAmounts()
{
    const auto refuse = [this](const QString& why) {
        m_services.prompter.message(why, QStringLiteral("提示"), Prompter::Icon::Error, this);
        return std::nullopt;
    };
    const QString largest = money::text(money::kMaxCents);
    const money::Decimal quantity = money::read(m_ui->编辑框_数量->text());
    if (!quantity.isQuantity())
        return refuse(QStringLiteral("数量太大，不能超过%1！").arg(money::kMaxQuantity));
    const money::Decimal price = money::read(m_ui->编辑框_单价->text());
    if (!price.isAmount())
        return refuse(QStringLiteral("单价太大，不能超过%1！").arg(largest));
    const std::optional<money::Cents> amount = money::lineAmount(price, quantity);
    if (!amount)
        return refuse(QStringLiteral("金额太大，不能超过%1！").arg(largest));
    LineAmounts amounts { money::cut(price), *amount, *amount };
    if (m_ui->选择框_折扣->isChecked()) {
        // The discount applies to the line amount as shown, in cents.
        const money::Decimal discount = money::read(m_ui->编辑框_折扣->text());
        if (!discount.within(money::kMaxDiscount * money::Decimal::kOne))
            return refuse(QStringLiteral("折扣太大，不能超过%1！").arg(money::kMaxDiscount));
        const std::optional<money::Cents> discounted = money::discountedAmount(
            money::Decimal::fromCents(*amount), money::Decimal { money::Decimal::kOne, false }, discount);
        if (!discounted)
            return refuse(QStringLiteral("金额太大，不能超过%1！").arg(largest));
        amounts.discounted = *discounted;
    }
    return amounts;
}

bool RecordDetailWindow::entryComplete()
{
    const std::pair<const QLineEdit*, const char16_t*> boxes[] = {
        { m_ui->编辑框_名称, u"商品名称不能为空！" },
        { m_ui->编辑框_数量, u"数量不能为空！" },
        { m_ui->编辑框_单价, u"价格不能为空！" },
    };
    for (const auto& [box, message] : boxes) {
        if (box->text().isEmpty()) {
            m_services.prompter.message(
                QString::fromUtf16(message), QStringLiteral("提示"), Prompter::Icon::Error, this);
            return false;
        }
    }
    return true;
}

QTreeWidgetItem* RecordDetailWindow::selectedRow(const QString& missingText)
{
    QTreeWidgetItem* item = m_ui->超级列表框1->currentItem();
    if (!item)
        m_services.prompter.message(missingText, QStringLiteral("提示："), Prompter::Icon::None, this);
    return item;
}

// The line goes into the list only, tagged 0: nothing is stored.
void RecordDetailWindow::addLine()
{
    if (!entryComplete())
        return;
    const std::optional<LineAmounts> amounts = lineAmounts();
    if (!amounts)
        return;
    QTreeWidgetItem* item = ReportList::append(m_ui->超级列表框1,
        { m_ui->编辑框_名称->text(), m_ui->编辑框_数量->text(), money::text(amounts->price),
            money::text(amounts->amount), money::text(amounts->discounted) },
        0);
    m_ui->超级列表框1->scrollToItem(item);
}

// Stores the boxes' texts as typed into the chosen line. With the discount the
// line amount is the product to the cent without trailing zeros (2 x 6 gives
// 12); without it the amount and the discounted amount are both the product as
// money text, as 添加 shows them.
void RecordDetailWindow::modifyLine()
{
    QTreeWidgetItem* item = selectedRow(QStringLiteral("请选择要修改的行！"));
    if (!item || !entryComplete())
        return;
    const std::optional<LineAmounts> amounts = lineAmounts();
    if (!amounts)
        return;
    const QString name = m_ui->编辑框_名称->text();
    const QString quantity = m_ui->编辑框_数量->text();
    const QString unitPrice = m_ui->编辑框_单价->text();
    // With the discount the line amount is written without trailing zeros.
    const bool discounted = m_ui->选择框_折扣->isChecked();
    const QString amount = discounted ? money::plainText(amounts->amount) : money::text(amounts->amount);
    const QString discountedAmount = money::text(amounts->discounted);
    // A row added with 添加 names no stored line: only the list changes.
    SavedSaleLine line;
    line.id = ReportList::tag(item);
    line.name = name;
    line.quantity = quantity;
    line.unitPrice = unitPrice;
    line.amount = amount;
    line.discounted = discountedAmount;
    line.remark = m_ui->编辑框_备注->text();
    if (line.id != 0 && !SalesRecords(m_services.db).updateLine(line)) {
        m_services.prompter.info(QStringLiteral("数据添加失败"), this);
        return;
    }
    item->setText(Name, name);
    item->setText(Quantity, quantity);
    item->setText(UnitPrice, money::text(amounts->price));
    item->setText(Amount, amount);
    item->setText(Discounted, discountedAmount);
}

// Deletes the chosen line at once, without asking. Afterwards no row is
// chosen, so that a second 删除 never removes a line nobody chose.
void RecordDetailWindow::deleteLine()
{
    QTreeWidgetItem* item = selectedRow(QStringLiteral("请选择要删除的行！"));
    if (!item)
        return;
    const qint64 id = ReportList::tag(item);
    if (id != 0 && !SalesRecords(m_services.db).deleteLine(id)) {
        m_services.prompter.info(QStringLiteral("数据删除失败"), this);
        return;
    }
    QTreeWidget* list = m_ui->超级列表框1;
    list->setCurrentItem(nullptr);
    delete item;
    ReportList::renumber(list);
}

} // namespace tillora
