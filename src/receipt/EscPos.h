#pragma once

#include "receipt/ReceiptLayout.h"
#include "receipt/ReceiptSurface.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tillora {

// Where an ESC/POS receipt printer is reached and how wide its paper prints.
// Kept in the till's own settings file (tillora.conf), section [printer]:
//
//   kind=escpos-network    address=192.168.1.50:9100   width=576
//   kind=escpos-device     address=/dev/usb/lp0        width=384
//
// Without a kind (or kind=cups) receipts go to the system's default printer.
struct ThermalPrinter {
    enum class Kind { None, Network, Device };
    Kind kind = Kind::None;
    QString address;
    int widthDots = 576;

    bool isSet() const { return kind != Kind::None && !address.trimmed().isEmpty(); }

    static constexpr int kDots58mm = 384;
    static constexpr int kDots80mm = 576;
    static constexpr quint16 kDefaultPort = 9100;

    // An unreadable or absent file gives Kind::None; an unknown width 80 mm.
    static ThermalPrinter read(const QString& settingsFile);
    // Writes the choice; Kind::None removes it. False when the file cannot be written.
    static bool write(const QString& settingsFile, const ThermalPrinter& printer);
};

// ESC/POS: the receipt as a raster image and the printer's commands around it.
// No text is sent as text, so no printer code page is involved.
namespace EscPos {

// Thermal heads print 8 dots per millimetre (203 dpi).
constexpr double kDotsPerInch = 203.2;
// Rows per GS v 0 block: small enough for the input buffers of cheap printers.
constexpr int kBandRows = 128;

// ESC @: clears the printer's settings left by an earlier job.
QByteArray initialize();
// GS v 0, normal density: one block per band of at most kBandRows rows. The
// image is read as 1 bit per dot, black (0 in Format_Mono's colour table order
// as Qt converts) printed; the row width is rounded up to whole bytes.
QByteArray raster(const QImage& image);
// ESC d n (print and feed n lines) then GS V 66 0 (feed to the cutter, partial cut).
QByteArray feedAndCut();
// ESC p 0 25 250: a 50 ms pulse on drawer pin 2, 500 ms off.
QByteArray drawerPulse();

// The receipt drawn by the layout as for a page printer, on white paper
// widthDots wide at the head's resolution, as tall as what was drawn, and
// thresholded to black and white (Format_Mono: 1 = black).
QImage renderReceipt(int widthDots, const ReceiptContent& content, const PrintOptions& options,
    LogoGeometry& geometry, LogoSource& logo);
// Whatever draw puts on a surface, rendered the same way.
QImage renderDocument(int widthDots, const DrawDocument& draw);
// Black where the grey level is below the middle.
QImage toMonochrome(const QImage& image);

// The whole job: init, raster, feed and cut.
QByteArray receiptJob(const QImage& monochrome);

} // namespace EscPos

} // namespace tillora
