/*
 * Draws a text as a black-on-white QR code in SVG: libqrencode lays out its UTF-8 bytes as a
 * square of modules, and the dark ones become unit squares of a single path, shifted inward by the
 * quiet zone.
 */
#include "serve/QrSvg.h"

#include <qrencode.h>

#include <memory>

namespace kanorive {

QByteArray QrSvg(const QString& text) {
    constexpr int kQuietZone = 4;
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code) {
        return {};
    }
    const int width = code->width;
    const int size = width + 2 * kQuietZone;
    QByteArray path;
    path.reserve(width * width * 4);
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width; ++x) {
            // The lowest bit alone tells dark from light. A dark module at 0, 0 gives "M4
            // 4h1v1h-1z".
            if ((code->data[y * width + x] & 1) != 0) {
                path += 'M' + QByteArray::number(x + kQuietZone) + ' ' + QByteArray::number(y + kQuietZone) +
                        "h1v1h-1z";
            }
        }
    }
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + QByteArray::number(size) + ' ' +
           QByteArray::number(size) +
           "\" shape-rendering=\"crispEdges\"><rect width=\"100%\" height=\"100%\" " +
           "fill=\"#fff\"/><path fill=\"#000\" d=\"" + path + "\"/></svg>\n";
}

}  // namespace kanorive
