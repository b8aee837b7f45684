#include "sales/SaleEntryPanel.h"

#include "common/Money.h"
#include "common/Numbers.h"
#include "common/Text.h"
#include "platform/Prompter.h"
#include "sales/Sale.h"
#include "store/Database.h"
#include "store/Products.h"
#include "ui_SalesWindow.h"
#include "widgets/ReportList.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QWheelEvent>
#include <algorithm>

namespace tillora {

namespace {

// One notch away from the user is -1, towards the user +1; a sideways turn
// (tilting the wheel, a touchpad's horizontal swipe) is no step at all.
int wheelStep(const QWheelEvent* wheel)
{
    const int delta = wheel->angleDelta().y();
    return delta > 0 ? -1 : delta < 0 ? 1 : 0;
}

} // namespace

QStringList SaleEntryPanel::discountPresets()
{
    QStringList presets { QStringLiteral("10") };
    for (int tenths = 99; tenths >= 10; --tenths) {
        if (tenths != 88 && tenths != 70)
            presets << QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
    }
    return presets;
}

SaleEntryPanel::SaleEntryPanel(Ui::SalesWindow& ui, Services services, Sale& sale, QWidget* owner)
    : QObject(owner)
    , m_ui(ui)
    , m_services(services)
    , m_sale(sale)
    , m_owner(owner)
{
    m_ui.组合框_折扣->addItems(discountPresets());
    // The boxes take no more digits than a quantity or a price may have; what
    // reaches them otherwise (a stored price, a row clicked) is checked when the
    // line is added or changed.
    m_ui.编辑框_数量->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,6}")), m_ui.编辑框_数量));
    m_ui.编辑框_单价->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?\\d{0,9}(\\.\\d{0,9})?")), m_ui.编辑框_单价));
    m_ui.编辑框_名称->setMaxLength(Sale::kNameChars);
    for (QWidget* box : { static_cast<QWidget*>(m_ui.编辑框_名称), static_cast<QWidget*>(m_ui.编辑框_数量),
             static_cast<QWidget*>(m_ui.编辑框_单价) })
        box->installEventFilter(this);

    connect(m_ui.按钮_添加商品, &QPushButton::clicked, this, &SaleEntryPanel::AddSaleLine);
    connect(m_ui.按钮_修改, &QPushButton::clicked, this, &SaleEntryPanel::ModifySaleLine);
    connect(m_ui.按钮_删除, &QPushButton::clicked, this, &SaleEntryPanel::DeleteSaleLines);
    connect(m_ui.选择框_折扣, &QCheckBox::clicked, this, &SaleEntryPanel::discountClicked);
    connect(m_ui.超级列表框1, &QTreeWidget::itemClicked, this, &SaleEntryPanel::rowClicked);
    connect(m_ui.组合框_名称, &DropDownComboBox::aboutToShowPopup, this, &SaleEntryPanel::fillNameDropDown);
    connect(m_ui.组合框_名称, &QComboBox::activated, this, &SaleEntryPanel::nameItemPicked);
}

bool SaleEntryPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        const int step = wheelStep(static_cast<QWheelEvent*>(event));
        if (step == 0)
            return true;
        if (watched == m_ui.编辑框_名称)
            nameWheel(step);
        else if (watched == m_ui.编辑框_数量)
            quantityWheel(step);
        else
            priceWheel(step);
        return true;
    }
    // Enter never gets here: the sales window takes it for the whole window.
    if (event->type() == QEvent::KeyPress && watched == m_ui.编辑框_名称)
        m_scanner.keyPressed(*static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::KeyRelease && watched == m_ui.编辑框_名称) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            nameKeyReleased(key->key());
    }
    return false;
}

SaleEntry SaleEntryPanel::typedEntry() const
{
    return { m_ui.编辑框_名称->text(), m_ui.编辑框_数量->text(), m_ui.编辑框_单价->text(),
        m_ui.选择框_折扣->isChecked(), m_ui.组合框_折扣->currentText() };
}

void SaleEntryPanel::resetEntryBoxes()
{
    m_ui.编辑框_名称->clear();
    m_ui.编辑框_数量->setText(QStringLiteral("1"));
    m_ui.编辑框_单价->setText(QStringLiteral("0.00"));
}

// Rebuilds the list from the sale. The rows chosen before stay chosen and the
// current row stays current, so that a changed row can be changed again and an
// added line does not take the cashier's choice away.
void SaleEntryPanel::showLines(bool keepChoice)
{
    QTreeWidget* list = m_ui.超级列表框1;
    std::vector<int> chosen;
    int current = -1;
    if (keepChoice) {
        for (QTreeWidgetItem* item : list->selectedItems())
            chosen.push_back(list->indexOfTopLevelItem(item));
        current = list->indexOfTopLevelItem(list->currentItem());
    }
    list->clear();
    for (const SaleLine& line : m_sale.lines()) {
        auto* item = new QTreeWidgetItem(list);
        for (int cell = 0; cell < SaleLine::CellCount; ++cell) {
            item->setText(cell, line[cell]);
            if (cell >= SaleLine::Quantity)
                item->setTextAlignment(cell, Qt::AlignCenter);
        }
    }
    if (current >= 0 && current < list->topLevelItemCount())
        list->setCurrentItem(list->topLevelItem(current), 0, QItemSelectionModel::NoUpdate);
    for (int row : chosen) {
        if (row >= 0 && row < list->topLevelItemCount())
            list->topLevelItem(row)->setSelected(true);
    }
}

void SaleEntryPanel::RefreshSaleTotals()
{
    m_ui.标签_总量->setText(m_sale.totalQuantity());
    m_ui.标签_总金额->setText(m_sale.totalAmount());
    m_ui.标签_打折后->setText(m_sale.discountedTotal());
    const QString payable = m_sale.payable(m_ui.选择框_折扣->isChecked());
    if (m_writeCashReceived)
        m_writeCashReceived(payable);
    else
        m_ui.编辑框_实收->setText(payable);
}

void SaleEntryPanel::clearSale()
{
    m_sale.clear();
    m_lastScan.reset();
    m_ui.超级列表框1->clear();
    m_ui.标签_总量->clear();
    m_ui.标签_总金额->clear();
    m_ui.标签_打折后->clear();
}

// A product that no lookup has found is added to 商品名称, once per program run.
bool SaleEntryPanel::rememberNewProduct()
{
    if (!m_rememberedMatch.isEmpty() || m_productRemembered)
        return true;
    if (Products::add(m_services.db, m_ui.编辑框_名称->text(), MoneyText(m_ui.编辑框_单价->text()))
        != Products::Change::Done) {
        m_services.prompter.info(QStringLiteral("添加失败！"), m_owner);
        return false;
    }
    m_productRemembered = true;
    return true;
}

void SaleEntryPanel::AddSaleLine()
{
    const QString scanned = m_scanner.scannedCode();
    m_scanner.reset();
    // One indexed lookup per Enter. A scan looks up exactly what the scanner
    // typed; by hand, what was typed in the box, so that a code typed from the
    // label when the scanner cannot read it adds the product too.
    const QString code = scanned.isEmpty() ? typedName() : scanned;
    const ProductMatch match = Products::withBarcode(m_services.db, code);
    if (match.newest)
        return addScannedProduct(*match.newest);
    if (!scanned.isEmpty()) {
        if (match.failed) {
            m_services.prompter.info(QStringLiteral("查询失败！"), m_owner);
            m_ui.编辑框_名称->clear();
            return;
        }
        return refuseUnknownCode(scanned);
    }
    // Typed by hand and no stored barcode: the line as typed, as ever.
    addTypedLine();
}

QString SaleEntryPanel::typedName() const
{
    const QLineEdit* box = m_ui.编辑框_名称;
    const QString text = box->text();
    if (box->hasSelectedText() && box->selectionEnd() == text.size())
        return text.left(box->selectionStart());
    return text;
}

// The product's line, quantity 1 at its price; when the last scan added this
// product's line and nothing has changed the sale since, that line's quantity
// goes up by one instead. The discount box counts as for a typed line.
void SaleEntryPanel::addScannedProduct(const Product& product)
{
    const auto& lines = m_sale.lines();
    const bool again = m_lastScan && m_lastScan->productId == product.id
        && m_lastScan->lineCount == lines.size() && !lines.empty();
    SaleEntry entry { product.name, QStringLiteral("1"), product.price, m_ui.选择框_折扣->isChecked(),
        m_ui.组合框_折扣->currentText() };
    const int row = again ? int(lines.size()) - 1 : -1;
    if (again) {
        const SaleLine& last = lines.back();
        entry.name = last[SaleLine::Name];
        entry.quantity = QString::number(wholeFromText(last[SaleLine::Quantity]) + 1);
    }
    if (const QString why = m_sale.refusal(entry, row); !why.isEmpty()) {
        m_ui.编辑框_名称->clear();
        return m_services.prompter.message(why, QStringLiteral("提示"), Prompter::Icon::Error, m_owner);
    }
    if (again)
        m_sale.modify(row, entry);
    else
        m_sale.add(entry);
    m_lastScan = ScannedLine { product.id, m_sale.lines().size() };
    showAddedLine();
}

// A scanned code that no product carries: said with the code, nothing added,
// and the box emptied for the next scan.
void SaleEntryPanel::refuseUnknownCode(const QString& code)
{
    m_ui.编辑框_名称->clear();
    m_services.prompter.message(QStringLiteral("没有条码为%1的商品！").arg(code), QStringLiteral("提示"),
        Prompter::Icon::Error, m_owner);
}

void SaleEntryPanel::showAddedLine()
{
    showLines(true);
    resetEntryBoxes();
    RefreshSaleTotals();
    QTreeWidget* list = m_ui.超级列表框1;
    list->scrollToItem(list->topLevelItem(list->topLevelItemCount() - 1));
}

void SaleEntryPanel::addTypedLine()
{
    const auto refuse = [this](const char* text) {
        m_services.prompter.message(
            QString::fromUtf8(text), QStringLiteral("提示"), Prompter::Icon::Error, m_owner);
    };
    if (m_ui.编辑框_名称->text().isEmpty())
        return refuse("商品名称不能为空！");
    if (m_ui.编辑框_数量->text().isEmpty())
        return refuse("数量不能为空！");
    if (m_ui.编辑框_单价->text().isEmpty())
        return refuse("价格不能为空！");
    // A line the sale cannot hold is refused before anything is stored.
    if (const QString why = m_sale.refusal(typedEntry()); !why.isEmpty())
        return m_services.prompter.message(why, QStringLiteral("提示"), Prompter::Icon::Error, m_owner);
    if (!rememberNewProduct())
        return;
    m_sale.add(typedEntry());
    m_lastScan.reset();
    showAddedLine();
}

void SaleEntryPanel::ModifySaleLine()
{
    const auto refuse
        = [this](const char* text) { m_services.prompter.info(QString::fromUtf8(text), m_owner); };
    if (m_ui.编辑框_名称->text().isEmpty())
        return refuse("商品名称不能为空！");
    if (m_ui.编辑框_单价->text().isEmpty())
        return refuse("单价不能为空！");
    if (m_ui.编辑框_数量->text().isEmpty())
        return refuse("数量不能为空！");
    QTreeWidget* list = m_ui.超级列表框1;
    const int row = list->indexOfTopLevelItem(list->currentItem());
    if (row >= 0) {
        if (const QString why = m_sale.refusal(typedEntry(), row); !why.isEmpty())
            return m_services.prompter.info(why, m_owner);
    }
    if (m_sale.modify(row, typedEntry())) {
        m_lastScan.reset();
        showLines(true);
    }
    resetEntryBoxes();
    RefreshSaleTotals();
}

void SaleEntryPanel::DeleteSaleLines()
{
    resetEntryBoxes();
    QTreeWidget* list = m_ui.超级列表框1;
    std::vector<int> rows;
    for (QTreeWidgetItem* item : list->selectedItems())
        rows.push_back(list->indexOfTopLevelItem(item));
    m_sale.remove(rows);
    m_lastScan.reset();
    showLines(false);
    RefreshSaleTotals();
}

void SaleEntryPanel::rowClicked(QTreeWidgetItem* item)
{
    m_ui.按钮_修改->setEnabled(true);
    m_ui.按钮_删除->setEnabled(true);
    if (!item)
        return;
    m_ui.编辑框_名称->setText(item->text(SaleLine::Name));
    m_ui.编辑框_数量->setText(item->text(SaleLine::Quantity));
    m_ui.编辑框_单价->setText(item->text(SaleLine::UnitPrice));
}

// Ticking offers the first preset; nothing already in the list is recomputed.
void SaleEntryPanel::discountClicked()
{
    const bool on = m_ui.选择框_折扣->isChecked();
    m_ui.组合框_折扣->setEnabled(on);
    if (on)
        m_ui.组合框_折扣->setCurrentIndex(0);
}

void SaleEntryPanel::nameKeyReleased(int key)
{
    QLineEdit* box = m_ui.编辑框_名称;
    if (box->text().isEmpty()) {
        m_ui.编辑框_单价->setText(QStringLiteral("0.00"));
        return;
    }
    if (key == Qt::Key_Backspace) {
        if (box->hasSelectedText())
            box->del();
        return;
    }
    lookUpProduct();
}

// The newest product whose name starts with the typed text (letter case aside)
// gives the price and, when its first byte is the typed one, proposes the rest
// of its name, selected, so that typing on replaces it.
void SaleEntryPanel::lookUpProduct()
{
    QLineEdit* box = m_ui.编辑框_名称;
    const QString typed = box->text();
    const ProductMatch match = Products::newestStartingWith(m_services.db, typed);
    if (match.failed) {
        m_services.prompter.info(QStringLiteral("查询失败！"), m_owner);
        return;
    }
    if (!match.newest)
        return;
    m_rememberedMatch = match.newest->name;
    // Each key release finds the same product again while its name is typed on:
    // the price box is written only when its text changes.
    if (m_ui.编辑框_单价->text() != match.newest->price)
        m_ui.编辑框_单价->setText(match.newest->price);
    // Only the first byte is compared, so only the first characters are encoded.
    const QByteArray matchStart = gbkBytes(gbkLeft(m_rememberedMatch, 2));
    if (matchStart.isEmpty() || gbkBytes(gbkLeft(typed, 2)).front() != matchStart.front())
        return;
    const QString proposal = gbkRight(m_rememberedMatch, gbkLength(m_rememberedMatch) - gbkLength(typed));
    box->setText(typed + proposal);
    box->setSelection(int(typed.size()), int(proposal.size()));
}

void SaleEntryPanel::fillNameDropDown()
{
    QComboBox* box = m_ui.组合框_名称;
    box->clear();
    const auto products = Products::all(m_services.db);
    if (!products) {
        m_services.prompter.info(QStringLiteral("查询失败！"), m_owner);
        return;
    }
    for (const Product& product : *products)
        box->addItem(product.name, wholeFromText(product.price));
}

void SaleEntryPanel::nameItemPicked(int index)
{
    m_productRemembered = true;
    m_ui.编辑框_名称->setText(m_ui.组合框_名称->itemText(index));
    m_ui.编辑框_单价->setText(QString::number(m_ui.组合框_名称->itemData(index).toInt()));
}

void SaleEntryPanel::nameWheel(int step)
{
    QComboBox* box = m_ui.组合框_名称;
    if (box->count() == 0)
        return;
    // One step through the list, never past either end (also when the list has
    // become shorter since the last turn).
    m_wheelPosition = std::clamp(m_wheelPosition + step, 1, int(box->count()));
    const int index = m_wheelPosition - 1;
    m_ui.编辑框_名称->setText(box->itemText(index));
    m_ui.编辑框_单价->setText(QString::number(box->itemData(index).toInt()));
}

void SaleEntryPanel::quantityWheel(int step)
{
    const int n = wholeFromText(m_ui.编辑框_数量->text());
    if ((n == 0 && step == -1) || std::abs(qint64(n) + step) > money::kMaxQuantity)
        return;
    m_ui.编辑框_数量->setText(QString::number(n + step));
}

// The whole part moves by one and the two decimals stay: 12.50 gives 13.50.
void SaleEntryPanel::priceWheel(int step)
{
    QString text = MoneyText(m_ui.编辑框_单价->text());
    if (text.endsWith(QLatin1Char('.')))
        text += QStringLiteral("00");
    const int n = wholeFromText(text);
    if ((n == 0 && step == -1) || std::abs(qint64(n) + step) > money::kMaxCents / 100)
        return;
    m_ui.编辑框_单价->setText(QString::number(n + step) + gbkRight(text, 3));
}

} // namespace tillora
