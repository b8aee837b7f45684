/*
 * Draws ReceiptSurface calls with a QPainter, converting layout units to device pixels by
 * multiplying by dotsPerUnit after adding the paper margin to x. Text is placed by its top edge.
 * writeLines and writeTextHere share a write position set by setWritePosition. Barcodes are drawn
 * as black rectangles on whole pixels.
 */
#include "receipt/PainterSurface.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace tillora {

PainterSurface::PainterSurface(QPainter& painter, double dotsPerUnit, const QString& fontFamily)
    : m_painter(painter)
    , m_dotsPerUnit(dotsPerUnit)
    , m_font(fontFamily)
{
    QPen pen(Qt::black, 0, Qt::DotLine); // cosmetic: one device pixel wide
    m_painter.setPen(pen);
    m_painter.setBackgroundMode(Qt::TransparentMode);
    // Starts at 8 points, not bold, the same starting size RecordingSurface assumes.
    setFont(8, false);
}

QPointF PainterSurface::device(double x, double y) const
{
    // The margin shifts only x; y is scaled without any offset.
    return QPointF((x + m_margin) * m_dotsPerUnit, y * m_dotsPerUnit);
}

void PainterSurface::setPaperMargin(int margin)
{
    // When a margin handler is set it receives the margin, and m_margin stays as it was.
    if (m_marginHandler)
        m_marginHandler(margin);
    else
        m_margin = margin;
}

void PainterSurface::setFont(int points, bool bold)
{
    m_font.setPointSizeF(points);
    m_font.setBold(bold);
    m_painter.setFont(m_font);
}

void PainterSurface::writeText(int x, int y, const QString& text)
{
    // Metrics are taken against the painter's device, so the ascent is in that device's pixels.
    // Adding it turns the top edge into the baseline drawText expects.
    const QFontMetricsF metrics(m_painter.font(), m_painter.device());
    const QPointF topLeft = device(x, y);
    m_painter.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), text);
}

void PainterSurface::drawLine(int x1, int y1, int x2, int y2)
{
    m_painter.drawLine(device(x1, y1), device(x2, y2));
}

void PainterSurface::drawImage(const QImage& image, int x, int y, int width, int height)
{
    const QPointF topLeft = device(x, y);
    m_painter.drawImage(QRectF(topLeft, QSizeF(width * m_dotsPerUnit, height * m_dotsPerUnit)), image);
}

void PainterSurface::drawBarcode(const QImage& bars, int x, int y, int width, int height)
{
    const int modules = bars.width();
    if (modules < 1 || width <= 0 || height <= 0)
        return;
    // Whole device pixels per module, at least one: a scanner measures the bars
    // against each other, so they must not come out unevenly wide.
    const double boxWidth = width * m_dotsPerUnit;
    // The 1e-6 keeps an exact fit from being rounded down. For example, a box 320 dots wide with
    // 100 modules gives 3 dots per module, 300 dots of bars, and a left offset of 10.
    const int dotsPerModule = std::max(1, int(std::floor(boxWidth / modules + 1e-6)));
    const QPointF topLeft = device(x, y);
    // Centred in the box, on whole device pixels.
    const int left = int(std::lround(topLeft.x() + (boxWidth - double(modules) * dotsPerModule) / 2));
    const int top = int(std::lround(topLeft.y()));
    const int dotsHigh = std::max(1, int(std::lround(height * m_dotsPerUnit)));
    const QImage row = bars.convertToFormat(QImage::Format_RGB32);
    // Each run of adjacent black modules is filled as one rectangle, and white modules are
    // skipped.
    for (int start = 0; start < modules;) {
        if (qGray(row.pixel(start, 0)) >= 128) {
            ++start;
            continue;
        }
        int end = start + 1;
        while (end < modules && qGray(row.pixel(end, 0)) < 128)
            ++end;
        m_painter.fillRect(
            QRect(left + start * dotsPerModule, top, (end - start) * dotsPerModule, dotsHigh), Qt::black);
        start = end;
    }
}

void PainterSurface::setWritePosition(int x, int y)
{
    m_writeX = x;
    m_writeY = y;
}

void PainterSurface::writeLines(const QString& text)
{
    const QFontMetricsF metrics(m_painter.font(), m_painter.device());
    // The line spacing is converted back to layout units so it can be added to m_writeY.
    const double lineHeight = metrics.lineSpacing() / m_dotsPerUnit;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    // "\r\n" counts as one break. The position advances after every line, the last included.
    for (const QString& line : text.split(lineBreak)) {
        writeTextHere(line);
        m_writeY += lineHeight;
    }
}

void PainterSurface::writeTextHere(const QString& text)
{
    const QFontMetricsF metrics(m_painter.font(), m_painter.device());
    const QPointF topLeft = device(m_writeX, m_writeY);
    m_painter.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), text);
}

} // namespace tillora
