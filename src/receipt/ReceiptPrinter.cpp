/*
 * Sends receipts, reports and the cash drawer's pulse to the till's printer. Each print or drawer
 * call first reads ThermalPrinter from the settings file. When a thermal printer is set, the
 * document is rendered by EscPos and sent raw through RawPrinterPort. Otherwise the document is
 * drawn through PdfSurface into a temporary PDF sized to the default printer's paper and submitted
 * through Printers. m_printer, m_problem and m_jobId keep the outcome of the last call for the
 * accessors.
 */
#include "receipt/ReceiptPrinter.h"

#include "platform/Printers.h"
#include "platform/RawPrinterPort.h"
#include "receipt/EscPos.h"
#include "receipt/PainterSurface.h"
#include "store/Connection.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace tillora {

namespace {

// 600 dpi gives dotsPerUnitAt 600/254 ≈ 2.36 pixels per 0.1 mm, so the 480-unit layout width is
// about 1134 pixels.
constexpr int kResolution = 600; // dots per inch of the PDF page

// The printer target: a PDF page of the printer's paper, the left margin added
// to every x. Without a printer the document never starts and nothing is drawn.
class PdfSurface final : public ReceiptSurface {
public:
    PdfSurface(const QString& path, QPageSize pageSize, bool hasPrinter)
        : m_path(path)
        , m_pageSize(std::move(pageSize))
        , m_hasPrinter(hasPrinter)
    {
    }

    bool begin() override
    {
        // Returning false here makes the draw functions stop before drawing anything. Every
        // forwarding method except setPaperMargin dereferences m_surface, so those methods rely on
        // begin having succeeded.
        if (!m_hasPrinter)
            return false;
        m_writer = std::make_unique<QPdfWriter>(m_path);
        m_writer->setResolution(kResolution);
        m_writer->setPageSize(m_pageSize);
        // The page margins are zero so that the painter's origin is the paper's corner; the paper
        // margin is applied through setPaperMargin instead.
        m_writer->setPageMargins(QMarginsF(0, 0, 0, 0));
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_writer.get()))
            return false;
        m_surface.emplace(*m_painter, PainterSurface::dotsPerUnitAt(kResolution), QStringLiteral("宋体"));
        // The draw functions call setPaperMargin before begin, so the stored margin is handed on
        // only now that the inner surface exists.
        m_surface->setPaperMargin(m_margin);
        return true;
    }
    // Ending the painter completes the PDF. This returns false when begin never created a painter.
    bool finish() { return m_painter && m_painter->end(); }

    void setPaperMargin(int margin) override { m_margin = margin; }
    void setFont(int points, bool bold) override { m_surface->setFont(points, bold); }
    void writeText(int x, int y, const QString& text) override { m_surface->writeText(x, y, text); }
    void drawLine(int x1, int y1, int x2, int y2) override { m_surface->drawLine(x1, y1, x2, y2); }
    void drawImage(const QImage& image, int x, int y, int width, int height) override
    {
        m_surface->drawImage(image, x, y, width, height);
    }
    void drawBarcode(const QImage& bars, int x, int y, int width, int height) override
    {
        m_surface->drawBarcode(bars, x, y, width, height);
    }
    void setWritePosition(int x, int y) override { m_surface->setWritePosition(x, y); }
    void writeLines(const QString& text) override { m_surface->writeLines(text); }
    void writeTextHere(const QString& text) override { m_surface->writeTextHere(text); }

private:
    QString m_path;
    QPageSize m_pageSize;
    bool m_hasPrinter;
    int m_margin = 0;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    // Optional because PainterSurface binds a QPainter reference, and that painter exists only
    // after begin.
    std::optional<PainterSurface> m_surface;
};

} // namespace

ReceiptPrinter::ReceiptPrinter(Printers& printers, QString tillSettingsFile, int timeoutMs)
    : m_printers(printers)
    , m_settingsFile(std::move(tillSettingsFile))
    , m_timeoutMs(timeoutMs)
{
}

// The connection's own setting wins; otherwise the file is tillora.conf beside the database, so
// shop/till.db gives shop/tillora.conf. With neither, the result is empty.
QString ReceiptPrinter::settingsFileOf(const Connection& db)
{
    if (!db.tillSettingsFile().isEmpty())
        return db.tillSettingsFile();
    if (db.path().isEmpty())
        return {};
    return QFileInfo(db.path()).dir().filePath(QStringLiteral("tillora.conf"));
}

namespace {

RawPrinterPort::Kind portKind(const ThermalPrinter& printer)
{
    return printer.kind == ThermalPrinter::Kind::Network ? RawPrinterPort::Kind::Network
                                                         : RawPrinterPort::Kind::Device;
}

} // namespace

// m_jobId is not set here; printDocument has already reset it to 0 before calling this. A send
// failure keeps the port's error text as the problem.
bool ReceiptPrinter::printThermal(const ThermalPrinter& printer, const DrawDocument& draw)
{
    m_printer = printer.address;
    const QImage image = EscPos::renderDocument(printer.widthDots, draw);
    RawPrinterPort port(m_timeoutMs);
    if (!port.send(portKind(printer), printer.address, EscPos::receiptJob(image))) {
        m_problem = port.error();
        return false;
    }
    return true;
}

bool ReceiptPrinter::openDrawer()
{
    m_problem.clear();
    const QByteArray pulse = EscPos::initialize() + EscPos::drawerPulse();
    // The settings are read on every call, so a change to the file applies without a new
    // ReceiptPrinter.
    const ThermalPrinter thermal = ThermalPrinter::read(m_settingsFile);
    if (thermal.isSet()) {
        m_printer = thermal.address;
        RawPrinterPort port(m_timeoutMs);
        if (port.send(portKind(thermal), thermal.address, pulse))
            return true;
        m_problem = port.error();
        return false;
    }
    // Without a default printer, the message depends on whether the print service answered the
    // lookup.
    m_printer = m_printers.defaultPrinter();
    if (m_printer.isEmpty()) {
        m_problem = m_printers.serverReached() ? QStringLiteral("没有默认打印机")
                                               : QStringLiteral("连接不上打印服务");
        return false;
    }
    QString error;
    m_jobId = m_printers.printRaw(m_printer, pulse, QStringLiteral("drawer"), &error);
    // A job id of 0 means the queue refused the job; the message names the printer and quotes its
    // error.
    if (m_jobId == 0) {
        m_problem = QStringLiteral("打印机“%1”没有接受打印任务：%2").arg(m_printer, error);
        return false;
    }
    return true;
}

bool ReceiptPrinter::print(const ReceiptContent& content, const PrintOptions& options, LogoGeometry& geometry,
    LogoSource& logo, const QString& title)
{
    // geometry is passed through by reference, so DrawReceipt resets it for the printer target and
    // refills it from the logo.
    const ReceiptVariant variant { ReceiptTarget::Printer, options.printUnitPrice };
    return printDocument(
        [&](ReceiptSurface& surface) {
            return DrawReceipt(surface, variant, content, options, geometry, logo);
        },
        title);
}

bool ReceiptPrinter::printDocument(const DrawDocument& draw, const QString& title)
{
    m_problem.clear();
    m_jobId = 0;
    // A set thermal printer takes precedence, so the default printer is not consulted at all.
    if (const ThermalPrinter thermal = ThermalPrinter::read(m_settingsFile); thermal.isSet())
        return printThermal(thermal, draw);
    m_printer = m_printers.defaultPrinter();
    const bool serverReached = m_printers.serverReached();
    // The folder and the PDF in it are removed when this function returns.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        m_problem = QStringLiteral("无法写入临时文件");
        return false;
    }
    const std::optional<QSizeF> paper
        = m_printer.isEmpty() ? std::nullopt : m_printers.defaultPaperSize(m_printer);
    // With no printer or no known paper size, the page falls back to A4.
    const QPageSize pageSize = paper ? QPageSize(*paper, QPageSize::Millimeter) : QPageSize(QPageSize::A4);
    const QString path = folder.filePath(QStringLiteral("receipt.pdf"));
    PdfSurface surface(path, pageSize, !m_printer.isEmpty());
    // The document is drawn (a receipt reads its logo) even when it cannot be printed.
    const bool drawn = draw(surface);
    if (m_printer.isEmpty()) {
        m_problem = serverReached ? QStringLiteral("没有默认打印机") : QStringLiteral("连接不上打印服务");
        return false;
    }
    // A drawing that could not start or a PDF that could not be completed both give the same
    // message.
    if (!drawn || !surface.finish()) {
        m_problem = QStringLiteral("无法生成打印文档");
        return false;
    }
    QString error;
    m_jobId = m_printers.printPdf(m_printer, path, title, &error);
    if (m_jobId == 0) {
        m_problem = QStringLiteral("打印机“%1”没有接受打印任务：%2").arg(m_printer, error);
        return false;
    }
    return true;
}

} // namespace tillora
