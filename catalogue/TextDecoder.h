#pragma once

#include <optional>

#include <QByteArrayView>
#include <QString>

namespace kanorive {

// Strict UTF-8 to UTF-16 as the body arrives in pieces: a leading byte-order mark is skipped and every CR and
// LF is dropped, so the whole body never has to be held as bytes.
class TextDecoder {
public:
    // A hint from Content-Length so the text is allocated once.
    void Reserve(qint64 byteCount);
    void Feed(QByteArrayView bytes);
    // The text; throws EncodingError when the bytes were not UTF-8 (also when they stop inside a character).
    QString Finish();
    // The first character of the text so far that is not a space or a tab (CR and LF are already gone);
    // none while there is no such character yet.
    std::optional<QChar> FirstNonBlank();

private:
    QString text_;
    qsizetype length_ = 0;  // used part of text_
    qint64 offset_ = 0;     // bytes fed so far
    qint64 errorOffset_ = -1;
    char32_t codePoint_ = 0;
    int pending_ = 0;  // continuation bytes still expected
    unsigned char lower_ = 0x80;
    unsigned char upper_ = 0xBF;
    bool atStart_ = true;
    qsizetype blankLength_ = 0;  // leading spaces and tabs already looked at
};

}  // namespace kanorive
