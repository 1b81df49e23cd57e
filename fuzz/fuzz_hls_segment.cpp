// libFuzzer target over what a catch-up stream's server sends the segment fetcher: any bytes read as a media
// or master playlist, as a packed-audio segment and as AES-128 cipher text must give answers, never a crash,
// a hang or a sanitizer report. It also checks what the fetcher relies on: every segment's key is one the
// playlist lists, the audio frames kept are no more than the segment, and decryption gives at most its input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QUrl>

#include "hls/Aes128.h"
#include "hls/PackedAudio.h"
#include "hls/Playlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const kanorive::Playlist playlist =
        kanorive::ReadPlaylist(bytes, QUrl(QStringLiteral("https://vod.example/r/s/index.m3u8")));
    for (const kanorive::Playlist::Segment& segment : playlist.segments) {
        if (segment.key >= int(playlist.keys.size()) || segment.key < -1 || segment.sequence < 0) {
            std::abort();
        }
    }
    for (const kanorive::Playlist::Key& key : playlist.keys) {
        if (!key.iv.isEmpty() && key.iv.size() != 16) {
            std::abort();
        }
    }
    if (playlist.master && playlist.leftToFfmpeg.isEmpty() && !kanorive::ChosenVariant(playlist)) {
        std::abort();
    }
    QByteArray frames;
    kanorive::AppendAdtsFrames(bytes, frames);
    if (frames.size() > bytes.size()) {
        std::abort();
    }
    const std::optional<QByteArray> plain =
        kanorive::DecryptAes128Cbc(bytes, QByteArray(16, 'k'), kanorive::SequenceIv(qint64(size)));
    if (plain && plain->size() >= bytes.size()) {
        std::abort();
    }
    return 0;
}
