#pragma once

#include <QImage>
#include <QString>

namespace tillora {

// The bars of the Code 128 symbol for an order number: one pixel per module,
// one row high, black bars on white (QImage::Format_Mono), no quiet zones and
// no text. A null image when the text is empty, holds anything but printable
// ASCII (a scanner types the code back as keys, so nothing else would come
// back as the number) or cannot be encoded.
QImage OrderBarcodeBars(const QString& text);

} // namespace tillora
