#pragma once

#include <map>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kanorive::test {

// A catch-up stream of the shape the service serves: a master playlist "index.m3u8" of variants
// "index_<k>k.m3u8", each a finished playlist of packed-audio segments (an ID3 tag holding the transport
// stream timestamp, then ADTS frames that ffmpeg encoded from a sine tone), encrypted with AES-128 under
// "serve.key" and no IV attribute, so that each segment's IV is its media sequence number.
struct PackedAudioOptions {
    double seconds = 12;
    double segmentSeconds = 6;
    std::vector<int> kilobitsPerSecond = {24, 48};  // the variants, in the master playlist's order
    qint64 firstSequence = 417;
    bool encrypted = true;
};

struct PackedAudioStream {
    QByteArray key;                       // the 16 bytes of serve.key
    std::map<int, QStringList> segments;  // of each variant, file names in order
    std::map<int, QString> wholeAudio;    // of each variant, the ADTS file it was cut from
    std::map<int, qint64> bandwidth;      // of each variant, as the master playlist lists it
};

// Writes the stream into `dir` (made if needed). Throws std::runtime_error when ffmpeg fails.
PackedAudioStream MakePackedAudioHls(const QString& dir, const PackedAudioOptions& options = {});

// The segment's bytes encrypted as the stream's are: AES-128-CBC with PKCS#7 padding.
QByteArray EncryptSegment(const QByteArray& plain, const QByteArray& key, qint64 sequence);

// ffmpeg's MD5 of each audio packet of `file` in order (its streamhash muxer): equal for equal audio.
QString AudioPacketsHash(const QString& file);

}  // namespace kanorive::test
