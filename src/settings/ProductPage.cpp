#include "settings/ProductPage.h"

#include "common/Numbers.h"
#include "platform/Prompter.h"
#include "store/Database.h"
#include "store/Products.h"
#include "ui_SettingsWindow.h"
#include "widgets/ReportList.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace tillora {

namespace {

// A price is a decimal number, as the sales window's price box takes it.
const QString kPriceSyntax = QStringLiteral("-?\\d*\\.?\\d*");

} // namespace

ProductPage::ProductPage(
    Ui::SettingsWindow& ui, Services services, std::function<void()> productsChanged, QWidget* owner)
    : QObject(owner)
    , m_ui(ui)
    , m_services(services)
    , m_productsChanged(std::move(productsChanged))
    , m_owner(owner)
{
    ReportList::setColumns(m_ui.超级列表框1, { 50, 165, 60, 110 });
    m_ui.编辑框_单价->setValidator(
        new QRegularExpressionValidator(QRegularExpression(kPriceSyntax), m_ui.编辑框_单价));
    connect(m_ui.超级列表框1, &QTreeWidget::currentItemChanged, this, &ProductPage::rowChosen);
    connect(m_ui.按钮_添加, &QPushButton::clicked, this, &ProductPage::addProduct);
    connect(m_ui.按钮_修改, &QPushButton::clicked, this, &ProductPage::modifyProduct);
    connect(m_ui.按钮_删除, &QPushButton::clicked, this, &ProductPage::deleteProduct);
}

void ProductPage::enter()
{
    FillProductList();
}

// After every refill no row is chosen: a change needs a row chosen anew.
void ProductPage::FillProductList()
{
    QTreeWidget* list = m_ui.超级列表框1;
    const QSignalBlocker quiet(list);
    m_selectedId.reset();
    list->clear();
    const auto products = Products::all(m_services.db);
    if (!products) {
        m_services.prompter.info(QStringLiteral("查询失败！"), m_owner);
        return;
    }
    ReportList::fill(
        list, qsizetype(products->size()),
        [&](qsizetype i) {
            const Product& product = (*products)[size_t(i)];
            return QStringList { product.name, product.price, product.barcode };
        },
        [&](qsizetype i) { return (*products)[size_t(i)].id; });
    list->setCurrentItem(nullptr);
}

void ProductPage::rowChosen(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_selectedId = ReportList::tag(item);
    m_ui.编辑框_名称->setText(item->text(1));
    m_ui.编辑框_单价->setText(item->text(2));
    m_ui.编辑框_条码->setText(item->text(3));
}

bool ProductPage::rowChosenOrAsk()
{
    if (m_selectedId)
        return true;
    m_services.prompter.message(
        QStringLiteral("请选择要修改的行！"), QStringLiteral("提示："), Prompter::Icon::None, m_owner);
    return false;
}

// The box takes only what a price may be, but a row of an older file can bring
// any text into it; a price without a digit would be stored as no number at all.
bool ProductPage::priceIsNumber()
{
    const QString price = m_ui.编辑框_单价->text();
    if (price.isEmpty()) {
        m_services.prompter.info(QStringLiteral("商品价格不能为空！"), m_owner);
        return false;
    }
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(kPriceSyntax));
    static const QRegularExpression digit(QStringLiteral("\\d"));
    if (!whole.match(price).hasMatch() || !price.contains(digit)) {
        m_services.prompter.info(QStringLiteral("商品价格只能是数字！"), m_owner);
        return false;
    }
    return true;
}

void ProductPage::refillAfterChange()
{
    m_ui.编辑框_名称->clear();
    m_ui.编辑框_单价->clear();
    m_ui.编辑框_条码->clear();
    FillProductList();
}

// Every change of the products reaches the sales window's drop-down too.
void ProductPage::productsChanged()
{
    if (m_productsChanged)
        m_productsChanged();
}

// A scanner or a paste can bring blanks around the code; they are no part of it.
QString ProductPage::barcode() const
{
    return m_ui.编辑框_条码->text().trimmed();
}

// A refused barcode keeps the form as typed, so that only the code needs correcting.
void ProductPage::changed(Products::Change change, const QString& failure)
{
    switch (change) {
    case Products::Change::Done:
        refillAfterChange();
        break;
    case Products::Change::BarcodeTaken:
        m_services.prompter.info(QStringLiteral("条码已存在！"), m_owner);
        break;
    case Products::Change::Failed:
        m_services.prompter.info(failure, m_owner);
        break;
    }
}

void ProductPage::addProduct()
{
    Prompter& prompter = m_services.prompter;
    if (m_ui.编辑框_名称->text().isEmpty()) {
        prompter.info(QStringLiteral("商品名称不能为空！"), m_owner);
    } else if (!priceIsNumber()) {
        // refused with its message
    } else {
        changed(Products::add(
                    m_services.db, m_ui.编辑框_名称->text(), MoneyText(m_ui.编辑框_单价->text()), barcode()),
            QStringLiteral("添加失败！"));
    }
    productsChanged();
}

void ProductPage::modifyProduct()
{
    if (rowChosenOrAsk() && priceIsNumber()) {
        changed(Products::modify(m_services.db, *m_selectedId, m_ui.编辑框_名称->text(),
                    MoneyText(m_ui.编辑框_单价->text()), barcode()),
            QStringLiteral("数据添加失败"));
    }
    productsChanged();
}

void ProductPage::deleteProduct()
{
    if (rowChosenOrAsk()) {
        if (Products::remove(m_services.db, *m_selectedId))
            refillAfterChange();
        else
            m_services.prompter.info(QStringLiteral("数据删除失败"), m_owner);
    }
    productsChanged();
}

} // namespace tillora
