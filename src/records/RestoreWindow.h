#pragma once

#include "store/AutoBackup.h"
#include "store/BackupRestore.h"
#include "widgets/Services.h"

#include <QDialog>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class RestoreWindow;
}

namespace tillora {

// Puts one of the automatic backups, or a copy of HH.mdb chosen by hand, in
// place of the shop's data, and restarts the program on it. For the
// administrator only: the sales window's menu offers it to no one else.
class RestoreWindow : public QDialog {
    Q_OBJECT
public:
    RestoreWindow(Services services, std::function<void()> restart, QWidget* parent = nullptr);
    ~RestoreWindow() override;

    Ui::RestoreWindow& ui() { return *m_ui; }

    // Lists the backups in the folder of the settings, newest first.
    void fillList();
    // Restores the row chosen in the list.
    void restoreChosen();
    // Asks for a file, then restores it.
    void restoreOtherFile();
    void restore(const QString& path);
    // True while the counts of some listed backup are still being read.
    bool isListing() const;

private:
    RestoreOutcome restoreWithKey(const QString& path, const QString& backupKey);
    // The key of a backup's own key file, when the user picks one.
    std::optional<QString> askForBackupKey();
    void showSummary(int row, const Backups::Summary& summary);
    void stopListing();

    std::unique_ptr<Ui::RestoreWindow> m_ui;
    Services m_services;
    std::function<void()> m_restart;
    QString m_folder;
    std::unique_ptr<QThread> m_lister;
    std::atomic<bool> m_stopListing { false };
};

} // namespace tillora
