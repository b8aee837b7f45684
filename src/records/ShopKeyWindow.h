#pragma once

#include "widgets/Services.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class ShopKeyWindow;
}

namespace tillora {

// Sets the shop's own database key (typed twice, or generated), and exports it
// to a key file for safe keeping. On a till with its own HH.mdb the file is
// re-keyed and the program restarts on it; with the data on a server the key
// protects the local backups from then on. For the administrator only.
class ShopKeyWindow : public QDialog {
    Q_OBJECT
public:
    ShopKeyWindow(Services services, std::function<void()> restart, QWidget* parent = nullptr);
    ~ShopKeyWindow() override;

    Ui::ShopKeyWindow& ui() { return *m_ui; }

    void generateKey();
    void changeKey();
    // Asks where, then writes the current key to a key file there.
    void exportKey();

private:
    QString keyInUse() const;
    void showState();
    void showKey(bool shown);
    // The typed key when both boxes agree and it is long enough; a message and
    // nothing otherwise.
    QString typedKey();

    std::unique_ptr<Ui::ShopKeyWindow> m_ui;
    Services m_services;
    std::function<void()> m_restart;
    QString m_changedTo; // the new key, once changed
};

} // namespace tillora
