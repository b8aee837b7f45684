#pragma once

#include "widgets/ScannerInput.h"
#include "widgets/Services.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace Ui {
class SalesWindow;
}

class QTreeWidgetItem;
class QWheelEvent;

namespace tillora {

class Sale;
struct SaleEntry;
struct Product;

// The sale-entry part of the sales window: the name, quantity, price and
// discount boxes, name completion, the sales list and the totals below it.
class SaleEntryPanel : public QObject {
public:
    SaleEntryPanel(Ui::SalesWindow& ui, Services services, Sale& sale, QWidget* owner);

    // Enter, or the button: a stored barcode in the name box adds its product at
    // once; a code a scanner typed that is not stored is refused; anything
    // else is the typed line.
    void AddSaleLine();
    void ModifySaleLine();
    void DeleteSaleLines();
    void RefreshSaleTotals();
    // After a save: the list and the three totals are emptied.
    void clearSale();

    // Name completion on the release of a key in the name box.
    void nameKeyReleased(int key);
    // Fills the product drop-down from 商品名称; each item's number is the
    // price read as a whole number.
    void fillNameDropDown();
    void nameItemPicked(int index);
    void discountClicked();
    void rowClicked(QTreeWidgetItem* item);

    // One wheel notch: away from the user (up) is -1, towards the user +1.
    void nameWheel(int step);
    void quantityWheel(int step);
    void priceWheel(int step);

    static QStringList discountPresets();

    // How the totals write the received amount; by default straight into the
    // box. The payment part sets it so that every write recomputes the change.
    void setCashReceivedWriter(std::function<void(const QString&)> writer)
    {
        m_writeCashReceived = std::move(writer);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLines(bool keepChoice);
    void resetEntryBoxes();
    SaleEntry typedEntry() const;
    bool rememberNewProduct();
    void lookUpProduct();
    void addTypedLine();
    // What was typed into the name box, without the completion proposed after it.
    QString typedName() const;
    void addScannedProduct(const Product& product);
    void refuseUnknownCode(const QString& code);
    void showAddedLine();

    Ui::SalesWindow& m_ui;
    Services m_services;
    Sale& m_sale;
    QWidget* m_owner;
    // Kept for the whole program run.
    QString m_rememberedMatch;
    bool m_productRemembered = false;
    int m_wheelPosition = 0;
    ScannerInput m_scanner;
    // The line the last scan added, while it is still the sale's last line
    // unchanged: a second scan of the same product raises its quantity.
    struct ScannedLine {
        qint64 productId = 0;
        size_t lineCount = 0;
    };
    std::optional<ScannedLine> m_lastScan;
    std::function<void(const QString&)> m_writeCashReceived;
};

} // namespace tillora
