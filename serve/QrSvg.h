#pragma once

#include <QByteArray>
#include <QString>

namespace kanorive {

// A QR code of `text` (UTF-8, error correction M) as an SVG image with its quiet zone; empty when the text
// is too long for a QR code.
QByteArray QrSvg(const QString& text);

}  // namespace kanorive
