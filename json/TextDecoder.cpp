#include "json/TextDecoder.h"

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Errors.h"
#include "core/Translation.h"

namespace kanorive {
namespace {

// Far beyond any catalogue document; a larger announced length is not trusted for the first allocation.
constexpr qint64 kMaxReservedBytes = qint64(64) * 1024 * 1024;

// Asks for large pages under a large text: a catalogue body fills tens of megabytes at once, and faulting
// them in 4 KiB at a time costs more than checking it. Only whole large pages inside the text are affected,
// and only the ones that are written become resident, so the memory used is the same.
void PreferLargePages(char* begin, qsizetype bytes) {
#if defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    const auto first = (reinterpret_cast<uintptr_t>(begin) + kLargePage - 1) & ~(kLargePage - 1);
    const auto last = (reinterpret_cast<uintptr_t>(begin + bytes)) & ~(kLargePage - 1);
    if (last > first) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)begin;
    (void)bytes;
#endif
}

// Copies the leading run of ASCII bytes that holds no CR or LF and answers how many bytes it took. Most of a
// catalogue body is such text; the byte loop handles the rest.
qsizetype CopyPlainAscii(const unsigned char* from, qsizetype count, char* to) {
    qsizetype done = 0;
#if defined(__SSE2__)
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    while (count - done >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done));
        const __m128i lineEnds =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn), _mm_cmpeq_epi8(bytes, lineFeed));
        if ((_mm_movemask_epi8(bytes) | _mm_movemask_epi8(lineEnds)) != 0) {
            break;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + done), bytes);
        done += 16;
    }
#endif
    while (done < count) {
        const unsigned char b = from[done];
        if (b >= 0x80 || b == '\r' || b == '\n') {
            break;
        }
        to[done] = char(b);
        ++done;
    }
    return done;
}

}  // namespace

void TextDecoder::Reserve(qint64 byteCount) {
    // The text is never longer than the body. resize() leaves the new part untouched, so an over-estimate
    // costs address space, not memory.
    const qint64 bytes = std::min(byteCount, kMaxReservedBytes);
    if (bytes > text_.size()) {
        text_.resize(qsizetype(bytes));
        PreferLargePages(text_.data(), text_.size());
    }
}

// A lead byte and the range of the first continuation byte, which rules out overlong forms, surrogates and
// code points beyond U+10FFFF; false for a byte that cannot lead a sequence.
inline bool TextDecoder::StartSequence(unsigned char lead) {
    lower_ = 0x80;
    upper_ = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        pending_ = 1;
        codePoint_ = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        pending_ = 2;
        codePoint_ = lead & 0x0F;
        if (lead == 0xE0) {
            lower_ = 0xA0;
        } else if (lead == 0xED) {
            upper_ = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        pending_ = 3;
        codePoint_ = lead & 0x07;
        if (lead == 0xF0) {
            lower_ = 0x90;
        } else if (lead == 0xF4) {
            upper_ = 0x8F;
        }
    } else {
        return false;
    }
    return true;
}

void TextDecoder::Feed(QByteArrayView bytes) {
    if (errorOffset_ >= 0 || bytes.isEmpty()) {
        offset_ += bytes.size();
        return;
    }
    const qsizetype needed = length_ + bytes.size();
    if (needed > text_.size()) {
        // No large pages here: a body of unknown length that grows on and on must stay near its real size.
        text_.resize(std::max(needed, text_.size() + text_.size() / 2));
    }
    char* const begin = text_.data();
    char* out = begin + length_;

    const auto* const first = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const last = first + bytes.size();
    for (const unsigned char* p = first; p != last; ++p) {
        const unsigned char b = *p;
        if (pending_ == 0) {
            if (b < 0x80) {
                if (b != '\r' && b != '\n') {
                    // The rest of a run of plain ASCII in one go.
                    const qsizetype run = CopyPlainAscii(p, last - p, out);
                    out += run;
                    p += run - 1;
                }
                atStart_ = false;
                continue;
            }
            if (!StartSequence(b)) {
                errorOffset_ = offset_ + (p - first);
                break;
            }
            *out++ = char(b);
            unfinishedBytes_ = 1;
            continue;
        }
        if (b < lower_ || b > upper_) {
            errorOffset_ = offset_ + (p - first);
            break;
        }
        lower_ = 0x80;
        upper_ = 0xBF;
        codePoint_ = (codePoint_ << 6) | (b & 0x3F);
        *out++ = char(b);
        ++unfinishedBytes_;
        if (--pending_ != 0) {
            continue;
        }
        const bool byteOrderMark = atStart_ && codePoint_ == 0xFEFF;
        atStart_ = false;
        if (byteOrderMark) {
            out -= unfinishedBytes_;
        }
        unfinishedBytes_ = 0;
    }
    length_ = out - begin;
    offset_ += bytes.size();
}

std::optional<char> TextDecoder::FirstNonBlank() {
    const char* const text = text_.constData();
    const qsizetype finished = length_ - unfinishedBytes_;
    while (blankLength_ < finished && (text[blankLength_] == ' ' || text[blankLength_] == '\t')) {
        ++blankLength_;
    }
    if (blankLength_ == finished) {
        return std::nullopt;
    }
    return text[blankLength_];
}

QByteArray TextDecoder::Finish() {
    if (errorOffset_ < 0 && pending_ != 0) {
        errorOffset_ = offset_;  // the body ends inside a character
    }
    if (errorOffset_ >= 0) {
        throw EncodingError(
            Text::tr("The answer is not valid UTF-8 (byte %1 of %2)").arg(errorOffset_).arg(offset_));
    }
    text_.truncate(length_);
    // A body of many line ends, or a length announced too long, leaves much of the reservation unused.
    if (text_.capacity() - length_ > length_ / 4) {
        text_.squeeze();
    }
    QByteArray text = std::move(text_);
    text_ = QByteArray();
    length_ = 0;
    blankLength_ = 0;
    return text;
}

}  // namespace kanorive
