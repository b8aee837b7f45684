/*
 * Settings and rendering for an ESC/POS receipt printer. ThermalPrinter::read and write keep the
 * printer choice in the [printer] group of an INI file. Rendering runs in two passes: the layout
 * first draws onto a RecordingSurface, which measures how far down it reaches. That recording is
 * then replayed once through a PainterSurface onto white paper of that height. The result is
 * thresholded to one bit per dot and trimmed below the last inked row. receiptJob wraps the image
 * as initialize, raster bands, then feed and cut.
 */
#include "receipt/EscPos.h"

#include "receipt/PainterSurface.h"

#include <QPainter>
#include <QSettings>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace tillora {

namespace {

const QString kGroup = QStringLiteral("printer");

// Maps each kind to the text stored under "kind". Kind::None falls out of the switch and is
// written as "cups", which read turns back into None.
QString kindName(ThermalPrinter::Kind kind)
{
    switch (kind) {
    case ThermalPrinter::Kind::Network:
        return QStringLiteral("escpos-network");
    case ThermalPrinter::Kind::Device:
        return QStringLiteral("escpos-device");
    case ThermalPrinter::Kind::None:
        break;
    }
    return QStringLiteral("cups");
}

// Records what the layout draws and how far down it reaches, so that the
// picture can be drawn once on paper exactly as tall as the receipt. The
// layout reads the logo from the database while it draws: drawing twice would
// read (and report a failure to read) it twice.
class RecordingSurface final : public ReceiptSurface {
public:
    using Step = std::function<void(ReceiptSurface&)>;

    // Each override records a step for replay, and the drawing overrides also raise the bottom.
    // Nothing is drawn here.
    void setPaperMargin(int margin) override
    {
        add([=](ReceiptSurface& s) { s.setPaperMargin(margin); });
    }
    void setFont(int points, bool bold) override
    {
        // Kept so that lineHeight follows the latest font size; with the starting 8 points a line
        // is ceil(8 × 3.53 × 1.5) = 43 units.
        m_points = points;
        add([=](ReceiptSurface& s) { s.setFont(points, bold); });
    }
    void writeText(int x, int y, const QString& text) override
    {
        reach(y + lineHeight());
        add([=](ReceiptSurface& s) { s.writeText(x, y, text); });
    }
    void drawLine(int x1, int y1, int x2, int y2) override
    {
        reach(std::max(y1, y2) + 1);
        add([=](ReceiptSurface& s) { s.drawLine(x1, y1, x2, y2); });
    }
    void drawImage(const QImage& image, int x, int y, int width, int height) override
    {
        reach(y + height);
        add([=](ReceiptSurface& s) { s.drawImage(image, x, y, width, height); });
    }
    void drawBarcode(const QImage& bars, int x, int y, int width, int height) override
    {
        reach(y + height);
        add([=](ReceiptSurface& s) { s.drawBarcode(bars, x, y, width, height); });
    }
    void setWritePosition(int x, int y) override
    {
        // Only y is tracked, because the height estimate needs just the vertical write position.
        m_writeY = y;
        add([=](ReceiptSurface& s) { s.setWritePosition(x, y); });
    }
    void writeLines(const QString& text) override
    {
        // The line count is one more than the number of breaks, so "a\nb" counts as 2 lines. The
        // write position then moves down by that many line heights.
        const int lines = static_cast<int>(text.count(QLatin1Char('\n')) + text.count(QLatin1Char('\r')) + 1);
        m_writeY += lines * lineHeight();
        reach(m_writeY);
        add([=](ReceiptSurface& s) { s.writeLines(text); });
    }
    void writeTextHere(const QString& text) override
    {
        // Text written here does not move the write position, matching
        // PainterSurface::writeTextHere.
        reach(m_writeY + lineHeight());
        add([=](ReceiptSurface& s) { s.writeTextHere(text); });
    }

    // The lowest point drawn, in 0.1 mm, with room for the tallest glyphs.
    int bottom() const { return m_bottom; }
    // Steps run in recording order on the target, so what is drawn matches the recorded pass
    // exactly.
    void replay(ReceiptSurface& target) const
    {
        for (const Step& step : m_steps)
            step(target);
    }

private:
    // A generous line: 1 point is 0.353 mm, a line about 1.3 times the size.
    int lineHeight() const { return static_cast<int>(std::ceil(m_points * 3.53 * 1.5)); }
    void reach(int y) { m_bottom = std::max(m_bottom, y); }
    void add(Step step) { m_steps.push_back(std::move(step)); }

    std::vector<Step> m_steps;
    int m_points = 8;
    int m_writeY = 0;
    int m_bottom = 0;
};

} // namespace

ThermalPrinter ThermalPrinter::read(const QString& settingsFile)
{
    ThermalPrinter printer;
    // An empty path gives the defaults: Kind::None and 576 dots.
    if (settingsFile.isEmpty())
        return printer;
    QSettings file(settingsFile, QSettings::IniFormat);
    file.beginGroup(kGroup);
    const QString kind = file.value(QStringLiteral("kind")).toString().trimmed();
    // Any other text, "cups" included, leaves kind at None. The address is still read.
    if (kind == kindName(Kind::Network))
        printer.kind = Kind::Network;
    else if (kind == kindName(Kind::Device))
        printer.kind = Kind::Device;
    printer.address = file.value(QStringLiteral("address")).toString().trimmed();
    const int width = file.value(QStringLiteral("width")).toInt();
    // Only 384 is kept; a missing, zero or other width becomes 576.
    printer.widthDots = width == kDots58mm ? kDots58mm : kDots80mm;
    return printer;
}

bool ThermalPrinter::write(const QString& settingsFile, const ThermalPrinter& printer)
{
    if (settingsFile.isEmpty())
        return false;
    QSettings file(settingsFile, QSettings::IniFormat);
    // The group is cleared first, so Kind::None leaves no [printer] section and no stale keys stay
    // behind.
    file.remove(kGroup);
    if (printer.kind != Kind::None) {
        file.beginGroup(kGroup);
        file.setValue(QStringLiteral("kind"), kindName(printer.kind));
        file.setValue(QStringLiteral("address"), printer.address.trimmed());
        file.setValue(QStringLiteral("width"), printer.widthDots);
        file.endGroup();
    }
    // Flushing before reading status lets a failed write show up as a false return.
    file.sync();
    return file.status() == QSettings::NoError;
}

namespace EscPos {

QByteArray initialize()
{
    return QByteArray("\x1b\x40", 2);
}

QByteArray feedAndCut()
{
    return QByteArray("\x1b\x64\x03"
                      "\x1d\x56\x42\x00",
        7);
}

QByteArray drawerPulse()
{
    return QByteArray("\x1b\x70\x00\x19\xfa", 5);
}

QImage toMonochrome(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QImage mono(rgb.size(), QImage::Format_Mono);
    mono.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) });
    // Fill index 0 (white) everywhere, then set index 1 (black) bits. Bits are ordered most
    // significant first, so x = 9 sets 0x40 in byte 1.
    mono.fill(0);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = mono.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            if (qGray(in[x]) < 128)
                out[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
    }
    return mono;
}

QByteArray raster(const QImage& image)
{
    // An image already in this exact two-colour Mono form is used as is; anything else is
    // converted first.
    const bool ours = image.format() == QImage::Format_Mono && image.colorCount() == 2
        && image.color(1) == qRgb(0, 0, 0) && image.color(0) == qRgb(255, 255, 255);
    const QImage mono = ours ? image : toMonochrome(image);
    const int rowBytes = (mono.width() + 7) / 8;
    // Bits beyond the width in the last byte of a row are never printed.
    const int spare = rowBytes * 8 - mono.width();
    // For example, width 100 gives rowBytes 13 and spare 4, so the mask is 0xf0. Width 576 gives
    // spare 0 and mask 0xff.
    const uchar lastMask = static_cast<uchar>(0xff << spare);
    QByteArray out;
    // Room is reserved for every row plus an 8-byte header per band.
    out.reserve(mono.height() * rowBytes + (mono.height() / kBandRows + 1) * 8);
    for (int top = 0; top < mono.height(); top += kBandRows) {
        // For a height of 300 this yields bands of 128, 128 and 44 rows.
        const int rows = std::min(kBandRows, mono.height() - top);
        // Row bytes and row count are each written low byte first, then high byte.
        const char header[] = { 0x1d, 0x76, 0x30, 0x00, static_cast<char>(rowBytes & 0xff),
            static_cast<char>(rowBytes >> 8), static_cast<char>(rows & 0xff), static_cast<char>(rows >> 8) };
        out.append(header, sizeof header);
        for (int y = top; y < top + rows; ++y) {
            QByteArray row(reinterpret_cast<const char*>(mono.constScanLine(y)), rowBytes);
            row[rowBytes - 1] = static_cast<char>(row[rowBytes - 1] & lastMask);
            out.append(row);
        }
    }
    return out;
}

QImage renderReceipt(int widthDots, const ReceiptContent& content, const PrintOptions& options,
    LogoGeometry& geometry, LogoSource& logo)
{
    const ReceiptVariant variant { ReceiptTarget::Printer, options.printUnitPrice };
    return renderDocument(widthDots, [&](ReceiptSurface& surface) {
        return DrawReceipt(surface, variant, content, options, geometry, logo);
    });
}

QImage renderDocument(int widthDots, const DrawDocument& draw)
{
    // The layout runs only once, here; the paper is drawn from the recording.
    RecordingSurface recorded;
    draw(recorded);

    const double dotsPerUnit = PainterSurface::dotsPerUnitAt(kDotsPerInch);
    // Units are scaled to dots and rounded up, with 8 spare rows and at least one row. Surplus
    // white is trimmed again below.
    const int height = std::max(1, static_cast<int>(std::ceil(recorded.bottom() * dotsPerUnit)) + 8);
    QImage paper(widthDots, height, QImage::Format_RGB32);
    paper.fill(Qt::white);
    // Text takes the head's resolution, so that a point is as big as on paper.
    const int dotsPerMeter = qRound(kDotsPerInch / 0.0254);
    paper.setDotsPerMeterX(dotsPerMeter);
    paper.setDotsPerMeterY(dotsPerMeter);
    {
        // The painter is scoped so it ends before the paper is converted.
        QPainter painter(&paper);
        PainterSurface surface(painter, dotsPerUnit, QStringLiteral("宋体"));
        recorded.replay(surface);
    }
    QImage mono = toMonochrome(paper);
    // Down to the last row with ink: the cutter feeds its own margin.
    int last = mono.height() - 1;
    const int rowBytes = (mono.width() + 7) / 8;
    auto blank = [&](int y) {
        const uchar* row = mono.constScanLine(y);
        return std::all_of(row, row + rowBytes, [](uchar b) { return b == 0; });
    };
    // The first row is never tested, so a blank receipt still returns one row.
    while (last > 0 && blank(last))
        --last;
    return mono.copy(0, 0, mono.width(), last + 1);
}

QByteArray receiptJob(const QImage& monochrome)
{
    // The order matters: the reset comes first, then the image, then feed and cut.
    return initialize() + raster(monochrome) + feedAndCut();
}

} // namespace EscPos

} // namespace tillora
