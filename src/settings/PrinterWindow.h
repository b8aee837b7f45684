#pragma once

#include "receipt/EscPos.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class PrinterWindow;
}

namespace tillora {

class Printers;
class Prompter;

// Chooses the printer receipts go to: lists the system's printers, preselects
// the user's default printer and, on 保存, makes the chosen one the user's
// default. Nothing is stored in the database; 退出 has no action, the window is
// closed from its title bar.
//
// Given the till's settings file, the list ends with two ESC/POS receipt
// printers reached directly (network, USB or serial device); choosing one asks
// for its address and paper width, and 保存 keeps it in that file, where it
// takes the receipts instead of the default printer. 保存 on a system printer
// drops that choice again.
class PrinterWindow : public QDialog {
    Q_OBJECT
public:
    PrinterWindow(
        Printers& printers, Prompter& prompter, QWidget* parent = nullptr, QString tillSettingsFile = {});
    ~PrinterWindow() override;

    Ui::PrinterWindow& ui() { return *m_ui; }

    void FillPrinterList();
    void savePrinter();

    // Asks for an ESC/POS printer's address and paper width, starting from
    // the given one; nothing when cancelled. Tests replace the dialog.
    using ThermalAsker = std::function<std::optional<ThermalPrinter>(const ThermalPrinter&)>;
    void setThermalAsker(ThermalAsker asker) { m_askThermal = std::move(asker); }
    static std::optional<ThermalPrinter> askThermalPrinter(const ThermalPrinter& start, QWidget* parent);

private:
    void selectDefaultPrinter();
    void addThermalEntries();
    void thermalEntryActivated(int index);
    int thermalEntry(ThermalPrinter::Kind kind) const;
    void showThermalEntry(int index, const ThermalPrinter& printer);

    std::unique_ptr<Ui::PrinterWindow> m_ui;
    Printers& m_printers;
    Prompter& m_prompter;
    QString m_settingsFile;
    ThermalAsker m_askThermal;
};

} // namespace tillora
