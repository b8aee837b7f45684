#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

namespace tillora {

// The system's printers: which there are, which is the user's default, and
// handing a finished document to a printer. Every call gives up after a short
// time, so that a hung print server never freezes the program.
class Printers {
public:
    virtual ~Printers() = default;

    // The printers' names in the system's order; std::nullopt when they cannot be listed.
    virtual std::optional<QStringList> names() = 0;
    // The user's default printer; empty when there is none or it cannot be asked.
    virtual QString defaultPrinter() = 0;
    // Makes printer the user's default (per user, as `lpoptions -d` does).
    virtual bool setDefaultPrinter(const QString& printer) = 0;
    // The default paper size of a printer in millimetres; std::nullopt when unknown.
    virtual std::optional<QSizeF> defaultPaperSize(const QString& printer) = 0;
    // Sends a PDF file to a printer as one job. Returns the job's ID, or 0 with a
    // reason in error when the printer does not take the job.
    virtual int printPdf(const QString& printer, const QString& pdfPath, const QString& title, QString* error)
        = 0;
    // Sends bytes in the printer's own language (ESC/POS, for a receipt printer
    // behind a raw queue) as one job, past every filter. Returns the job's ID, or
    // 0 with a reason in error.
    virtual int printRaw(const QString& printer, const QByteArray& data, const QString& title, QString* error)
    {
        Q_UNUSED(printer);
        Q_UNUSED(data);
        Q_UNUSED(title);
        if (error)
            *error = QStringLiteral("raw jobs are not supported");
        return 0;
    }
    // Whether the last defaultPrinter() reached the print server: false when no
    // server listens or it did not answer in time, so that "no default printer"
    // can be told from "no print server".
    virtual bool serverReached() const { return true; }
};

// The printers of CUPS, through libcups, each request limited to timeoutMs.
class CupsPrinters final : public Printers {
public:
    explicit CupsPrinters(int timeoutMs = 2000);
    std::optional<QStringList> names() override;
    QString defaultPrinter() override;
    bool setDefaultPrinter(const QString& printer) override;
    std::optional<QSizeF> defaultPaperSize(const QString& printer) override;
    int printPdf(
        const QString& printer, const QString& pdfPath, const QString& title, QString* error) override;
    int printRaw(
        const QString& printer, const QByteArray& data, const QString& title, QString* error) override;
    bool serverReached() const override { return m_serverReached; }

private:
    int submit(const QString& printer, QIODevice& document, const char* format, const QString& documentName,
        const QString& title, QString* error);

    int m_timeoutMs;
    bool m_serverReached = true;
};

} // namespace tillora
