/*
 * Turns text into the bars of a Code 128 symbol using zint. The input is checked first, then
 * encoded into zint's RGB bitmap. The first bitmap row is read back as a one-row Mono image.
 */
#include "receipt/OrderBarcode.h"

#include <QByteArray>
#include <memory>
#include <zint.h>

namespace tillora {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

// Only 0x20 to 0x7e are accepted, so a space passes while a tab or any non-ASCII character does
// not.
bool printableAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

} // namespace

QImage OrderBarcodeBars(const QString& text)
{
    if (text.isEmpty() || !printableAscii(text))
        return {};
    const std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return {};
    symbol->symbology = BARCODE_CODE128;
    // Data mode passes the bytes unchanged; toLatin1 cannot lose anything after the ASCII check.
    symbol->input_mode = DATA_MODE;
    symbol->show_hrt = 0;
    symbol->height = 1;
    symbol->scale = 0.5f; // one bitmap pixel per module
    const QByteArray data = text.toLatin1();
    const int result = ZBarcode_Encode_and_Buffer(
        symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0);
    // Warnings below ZINT_ERROR are accepted. A bitmap wider than the symbol would mean more than
    // one pixel per module, so that case is refused.
    if (result >= ZINT_ERROR || !symbol->bitmap || symbol->bitmap_width != symbol->width
        || symbol->bitmap_height < 1 || symbol->width < 1)
        return {};

    QImage bars(symbol->width, 1, QImage::Format_Mono);
    bars.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) });
    bars.fill(0);
    // The bitmap holds three bytes (red, green, blue) per pixel.
    for (int x = 0; x < symbol->width; ++x) {
        // Only the red byte of each pixel in the first bitmap row is tested, with values below 128
        // taken as a bar.
        if (symbol->bitmap[3 * x] < 128)
            bars.setPixel(x, 0, 1);
    }
    return bars;
}

} // namespace tillora
