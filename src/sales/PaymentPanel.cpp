/*
 * Drives the payment part of the sales window: the cash received and the change taken from the
 * Sale, the payment method, and the telephone and customer pickers. Change is recomputed after a
 * pause in typing through a single-shot timer, at once when an amount is picked from the list, and
 * on demand through settleChange. Each tick box enables its fields and stores its state as a
 * yes/no setting through Config.
 */
#include "sales/PaymentPanel.h"

#include "common/Money.h"
#include "common/Numbers.h"
#include "platform/Prompter.h"
#include "sales/Sale.h"
#include "store/Config.h"
#include "store/Customers.h"
#include "store/Database.h"
#include "store/PaymentMethods.h"
#include "ui_SalesWindow.h"

#include <QRegularExpressionValidator>
#include <QWheelEvent>

namespace tillora {

PaymentPanel::PaymentPanel(Ui::SalesWindow& ui, Services services, const Sale& sale, QWidget* owner)
    : QObject(owner)
    , m_ui(ui)
    , m_services(services)
    , m_sale(sale)
    , m_owner(owner)
{
    // Each edit restarts this single-shot timer, so the change is computed only once typing pauses
    // for kChangeDelayMs.
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(kChangeDelayMs);
    // Cash is typed in cents, up to the largest amount money can hold.
    const QRegularExpression cash(QStringLiteral("-?\\d{0,9}(\\.\\d{0,2})?"));
    m_ui.编辑框_实收->setValidator(new QRegularExpressionValidator(cash, m_ui.编辑框_实收));
    m_ui.组合框_实收->setValidator(new QRegularExpressionValidator(cash, m_ui.组合框_实收));
    // The filter takes over wheel turns on the amount list, which would otherwise switch its
    // items.
    m_ui.组合框_实收->installEventFilter(this);

    connect(&m_changeTimer, &QTimer::timeout, this, &PaymentPanel::showChange);
    connect(m_ui.编辑框_实收, &QLineEdit::textChanged, this, &PaymentPanel::cashReceivedChanged);
    connect(m_ui.组合框_实收, &QComboBox::activated, this, &PaymentPanel::amountPicked);
    connect(m_ui.组合框_实收->lineEdit(), &QLineEdit::textEdited, this, &PaymentPanel::amountTyped);
    connect(m_ui.选择框_付款方式, &QCheckBox::clicked, this, &PaymentPanel::paymentChoiceClicked);
    connect(m_ui.组合框_付款方式, &QComboBox::activated, this, &PaymentPanel::paymentMethodPicked);
    connect(m_ui.选择框_电话, &QCheckBox::clicked, this, &PaymentPanel::telephoneChoiceClicked);
    connect(m_ui.选择框_客户, &QCheckBox::clicked, this, &PaymentPanel::customerChoiceClicked);
    connect(m_ui.组合框_电话, &QComboBox::activated, this, &PaymentPanel::telephonePicked);
    connect(m_ui.组合框_客户, &QComboBox::activated, this, &PaymentPanel::customerPicked);
}

bool PaymentPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui.组合框_实收 && event->type() == QEvent::Wheel) {
        // A sideways turn of the wheel is no step.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta != 0)
            amountWheel(delta > 0 ? -1 : 1);
        // Every wheel event on the list is consumed, a sideways one included, so the list never
        // steps through its items by wheel; turning up lowers the amount.
        return true;
    }
    return false;
}

bool PaymentPanel::discountTicked() const
{
    return m_ui.选择框_折扣->isChecked();
}

void PaymentPanel::cashReceivedChanged()
{
    // The flag marks a pick from the list: the change shows at once and any pending timed update
    // is dropped, whereas typed text only restarts the timer.
    if (m_cashFromList) {
        m_cashFromList = false;
        m_changeTimer.stop();
        showChange();
    } else {
        m_changeTimer.start();
    }
}

void PaymentPanel::writeCashReceived(const QString& text)
{
    // The same text again changes nothing in the box: the change is computed
    // all the same, since the amount it is taken from may have changed.
    if (m_ui.编辑框_实收->text() == text)
        cashReceivedChanged();
    else
        m_ui.编辑框_实收->setText(text);
}

void PaymentPanel::settleChange()
{
    // Only a pending timed update is flushed, so calling this before reading the change does
    // nothing when the change is already current.
    if (m_changeTimer.isActive()) {
        m_changeTimer.stop();
        showChange();
    }
}

void PaymentPanel::showChange()
{
    const QString change = m_sale.change(m_ui.编辑框_实收->text(), discountTicked());
    m_ui.编辑框_找零->setText(change);
    // Empty change text is taken to mean an amount beyond money::kMaxCents.
    if (change.isEmpty()) {
        m_services.prompter.message(
            QStringLiteral("实收金额太大，不能超过%1！").arg(money::text(money::kMaxCents)),
            QStringLiteral("提示"), Prompter::Icon::Error, m_owner);
    }
}

void PaymentPanel::amountPicked(int index)
{
    // setText emits textChanged at once, and its handler clears the flag; a flag still set
    // afterwards means the text was unchanged.
    m_cashFromList = true;
    m_ui.编辑框_实收->setText(MoneyText(m_ui.组合框_实收->itemText(index)));
    // Setting the same text again emits no change: show the change here then.
    if (m_cashFromList)
        cashReceivedChanged();
}

// Typing into the list's own box shows the change unformatted (71.5).
void PaymentPanel::amountTyped(const QString& text)
{
    m_ui.编辑框_找零->setText(m_sale.plainChange(text, discountTicked()));
}

void PaymentPanel::amountWheel(int step)
{
    QComboBox* box = m_ui.组合框_实收;
    const int n = wholeFromText(box->currentText());
    // Steps are whole units: from 0 the wheel cannot go lower, and no step may pass kMaxCents /
    // 100; for example, 5 with step 1 becomes "6". The text is set by code, so textEdited, and
    // with it amountTyped, does not follow.
    if ((n == 0 && step == -1) || std::abs(qint64(n) + step) > money::kMaxCents / 100)
        return;
    box->setEditText(QString::number(n + step));
}

void PaymentPanel::FillPaymentDropDown()
{
    QComboBox* box = m_ui.组合框_付款方式;
    // The list is cleared before the query, so a failed query leaves it empty.
    box->clear();
    const auto methods = PaymentMethods::all(m_services.db);
    if (!methods) {
        m_services.prompter.info(QStringLiteral("查询失败！"), m_owner);
        return;
    }
    for (const PaymentMethod& method : *methods)
        box->addItem(method.name, 0);
}

bool PaymentPanel::writeChoice(const QString& column, bool on)
{
    // Returns whether the yes/no setting was stored, after reporting any failure to the user.
    const bool written = Config(m_services.db, m_services.prompter).writeYesNo(column, on);
    if (!written)
        m_services.prompter.info(QStringLiteral("数据修改失败"), m_owner);
    return written;
}

// The payment-method text keeps its value either way: the receipt prints it.
void PaymentPanel::paymentChoiceClicked()
{
    const bool on = m_ui.选择框_付款方式->isChecked();
    m_ui.组合框_付款方式->setEnabled(on);
    m_ui.编辑框_付款方式->setEnabled(on);
    // Ticking resets the list to the first method when there is one; the setting is stored whether
    // the box is ticked or not.
    if (on && m_ui.组合框_付款方式->count() > 0)
        m_ui.组合框_付款方式->setCurrentIndex(0);
    writeChoice(QStringLiteral("付款方式的选中"), on);
}

void PaymentPanel::paymentMethodPicked(int index)
{
    m_ui.编辑框_付款方式->setText(m_ui.组合框_付款方式->itemText(index));
}

void PaymentPanel::telephoneChoiceClicked()
{
    if (m_ui.选择框_电话->isChecked()) {
        m_ui.组合框_电话->setEnabled(true);
        // Ticking enables only the list and fills the phone box with its first entry, or clears
        // the box when the list is empty.
        m_ui.编辑框_电话->setText(m_ui.组合框_电话->count() > 0 ? m_ui.组合框_电话->itemText(0) : QString());
        writeChoice(QStringLiteral("电话"), true);
        refillCustomerLists();
    } else {
        m_ui.组合框_电话->setEnabled(false);
        m_ui.编辑框_电话->setEnabled(false);
        writeChoice(QStringLiteral("电话"), false);
    }
}

void PaymentPanel::customerChoiceClicked()
{
    const bool on = m_ui.选择框_客户->isChecked();
    m_ui.组合框_客户->setEnabled(on);
    m_ui.编辑框_客户->setEnabled(on);
    writeChoice(QStringLiteral("客户"), on);
    if (on)
        refillCustomerLists();
}

// Both drop-downs list the customers in the same order, so a pick in one finds
// its partner at the same position in the other.
void PaymentPanel::refillCustomerLists()
{
    // Both lists are cleared before the query, so a failure leaves them empty and still in step.
    m_ui.组合框_电话->clear();
    m_ui.组合框_客户->clear();
    const auto customers = Customers::all(m_services.db);
    if (!customers) {
        m_services.prompter.info(QStringLiteral("查询失败！"), m_owner);
        return;
    }
    for (const Customer& customer : *customers) {
        m_ui.组合框_电话->addItem(customer.telephone, customer.id);
        m_ui.组合框_客户->addItem(customer.name, customer.id);
    }
}

void PaymentPanel::telephonePicked(int index)
{
    // The same index in the other list fills the other box, keeping one customer's phone and name
    // together.
    m_ui.编辑框_电话->setText(m_ui.组合框_电话->itemText(index));
    m_ui.编辑框_客户->setText(m_ui.组合框_客户->itemText(index));
}

void PaymentPanel::customerPicked(int index)
{
    m_ui.编辑框_客户->setText(m_ui.组合框_客户->itemText(index));
    m_ui.编辑框_电话->setText(m_ui.组合框_电话->itemText(index));
}

} // namespace tillora
