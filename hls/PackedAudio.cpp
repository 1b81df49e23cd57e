#include "hls/PackedAudio.h"

#include "core/Translation.h"

namespace kanorive {
namespace {

constexpr qsizetype kId3HeaderBytes = 10;
constexpr qsizetype kAdtsHeaderBytes = 7;

quint8 ByteAt(QByteArrayView data, qsizetype at) {
    return static_cast<quint8>(data.at(at));
}

bool Id3At(QByteArrayView data, qsizetype at) {
    return data.size() - at >= 3 && data.sliced(at, 3) == "ID3";
}

// The 12-bit sync word and layer 0 of an ADTS header.
bool AdtsAt(QByteArrayView data, qsizetype at) {
    return data.size() - at >= 2 && ByteAt(data, at) == 0xff && (ByteAt(data, at + 1) & 0xf6) == 0xf0;
}

// The length of the ID3v2 tag at `at`, header, footer and all; 0 when it is not one whole tag.
qsizetype Id3Length(QByteArrayView data, qsizetype at) {
    if (data.size() - at < kId3HeaderBytes || ByteAt(data, at + 3) == 0xff || ByteAt(data, at + 4) == 0xff) {
        return 0;
    }
    qsizetype size = 0;
    for (qsizetype i = 6; i < kId3HeaderBytes; ++i) {
        const quint8 byte = ByteAt(data, at + i);
        if ((byte & 0x80) != 0) {
            return 0;
        }
        size = size << 7 | byte;  // "synchsafe": seven bits a byte
    }
    const bool footer = (ByteAt(data, at + 5) & 0x10) != 0;
    const qsizetype length = kId3HeaderBytes + size + (footer ? kId3HeaderBytes : 0);
    return length <= data.size() - at ? length : 0;
}

// The length of the ADTS frame at `at`, its header included; 0 when it is not one whole frame.
qsizetype AdtsLength(QByteArrayView data, qsizetype at) {
    if (data.size() - at < kAdtsHeaderBytes) {
        return 0;
    }
    const qsizetype length = qsizetype(ByteAt(data, at + 3) & 0x03) << 11 |
                             qsizetype(ByteAt(data, at + 4)) << 3 | ByteAt(data, at + 5) >> 5;
    const bool checksum = (ByteAt(data, at + 1) & 0x01) == 0;
    const qsizetype header = kAdtsHeaderBytes + (checksum ? 2 : 0);
    return length > header && length <= data.size() - at ? length : 0;
}

}  // namespace

SegmentFormat FormatOf(QByteArrayView segment) {
    if (!segment.isEmpty() && ByteAt(segment, 0) == 0x47) {
        return SegmentFormat::MpegTs;
    }
    return Id3At(segment, 0) || AdtsAt(segment, 0) ? SegmentFormat::PackedAudio : SegmentFormat::Unknown;
}

QString AppendAdtsFrames(QByteArrayView segment, QByteArray& frames) {
    qsizetype at = 0;
    while (at < segment.size()) {
        if (Id3At(segment, at)) {
            const qsizetype length = Id3Length(segment, at);
            if (length == 0) {
                return Text::tr("an ID3 tag cut short at byte %1").arg(at);
            }
            at += length;
        } else if (AdtsAt(segment, at)) {
            const qsizetype length = AdtsLength(segment, at);
            if (length == 0) {
                return Text::tr("an audio frame cut short at byte %1").arg(at);
            }
            frames.append(segment.sliced(at, length));
            at += length;
        } else {
            return Text::tr("neither audio nor an ID3 tag at byte %1").arg(at);
        }
    }
    return {};
}

}  // namespace kanorive
