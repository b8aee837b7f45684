#pragma once

#include "receipt/ReceiptLayout.h"
#include "receipt/ReceiptSurface.h"

#include <QString>

namespace tillora {

class Connection;
class Printers;
struct ThermalPrinter;

// Prints one receipt on the till's receipt printer. Where the till's settings
// file names an ESC/POS printer, the receipt goes there as a raster image;
// otherwise it is drawn into a PDF document of the paper size of the user's
// default printer and handed to that printer as one job, whose acceptance is
// checked.
class ReceiptPrinter {
public:
    // tillSettingsFile: the till's own settings (see ThermalPrinter); empty for none.
    explicit ReceiptPrinter(Printers& printers, QString tillSettingsFile = {}, int timeoutMs = 3000);

    // The till's settings file: beside the database file, or the one the
    // server connection names.
    static QString settingsFileOf(const Connection& db);

    // True when the printer took the job; otherwise problem() says why.
    bool print(const ReceiptContent& content, const PrintOptions& options, LogoGeometry& geometry,
        LogoSource& logo, const QString& title);
    // Any document drawn through the receipt layout's surface (the owner's
    // report), on the same printer, paper and failure handling as a receipt.
    bool printDocument(const DrawDocument& draw, const QString& title);
    QString problem() const { return m_problem; }
    int jobId() const { return m_jobId; }
    QString printerName() const { return m_printer; }

    // Sends the cash drawer's pulse to the receipt printer (through the default
    // queue's raw mode where no ESC/POS printer is set). False with problem()
    // when it could not be sent.
    bool openDrawer();

private:
    bool printThermal(const ThermalPrinter& printer, const DrawDocument& draw);

    Printers& m_printers;
    QString m_settingsFile;
    int m_timeoutMs;
    QString m_printer;
    QString m_problem;
    int m_jobId = 0;
};

} // namespace tillora
