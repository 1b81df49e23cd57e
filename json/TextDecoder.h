#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>

namespace kanorive {

// Checks a body as it arrives in pieces and keeps it as strict UTF-8: a leading byte-order mark is skipped
// and every CR and LF is dropped, so the whole body is held once, as the text.
class TextDecoder {
public:
    // A hint from Content-Length so the text is allocated once.
    void Reserve(qint64 byteCount);
    void Feed(QByteArrayView bytes);
    // The text; throws EncodingError when the bytes were not UTF-8 (also when they stop inside a character).
    QByteArray Finish();
    // The first character of the text so far that is not a space or a tab (CR and LF are already gone); none
    // while there is no such character yet. A character beyond ASCII answers its first byte.
    std::optional<char> FirstNonBlank();

private:
    bool StartSequence(unsigned char lead);
    QByteArray text_;
    qsizetype length_ = 0;  // used part of text_, the bytes of an unfinished character included
    qint64 offset_ = 0;     // bytes fed so far
    qint64 errorOffset_ = -1;
    char32_t codePoint_ = 0;
    int pending_ = 0;          // continuation bytes still expected
    int unfinishedBytes_ = 0;  // bytes of the unfinished character already kept
    unsigned char lower_ = 0x80;
    unsigned char upper_ = 0xBF;
    bool atStart_ = true;
    qsizetype blankLength_ = 0;  // leading spaces and tabs already looked at
};

}  // namespace kanorive
