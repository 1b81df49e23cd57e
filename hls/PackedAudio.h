#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kanorive {

// What a segment holds, told by its first bytes rather than its name: an MPEG transport stream, or packed
// audio (ID3 tags and ADTS frames, as RFC 8216 section 3.4 has it).
enum class SegmentFormat { MpegTs, PackedAudio, Unknown };

SegmentFormat FormatOf(QByteArrayView segment);

// The ADTS frames of a packed-audio segment in order, its ID3 tags dropped, appended to `frames`. Answers
// why the segment is not packed ADTS audio (a frame cut short, bytes that are neither), or empty.
QString AppendAdtsFrames(QByteArrayView segment, QByteArray& frames);

}  // namespace kanorive
