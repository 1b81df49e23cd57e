#pragma once

#include <vector>

#include <QByteArrayView>
#include <QString>
#include <QUrl>

namespace kanorive {

// An HLS playlist as the segment fetcher needs it. A master playlist lists variants of the stream; a media
// playlist lists its segments, each with the AES-128 key that encrypts it, if any. What the fetcher does not
// handle (other encryption, byte ranges, discontinuities, an initialisation section, separate audio
// renditions) is named in `leftToFfmpeg`, and ffmpeg then reads the stream itself. A catch-up playlist is
// read as it stands: one without #EXT-X-ENDLIST is the stream's fault, not a reason to wait for it to grow.
struct Playlist {
    struct Variant {
        QUrl url;
        qint64 bandwidth = 0;  // bits per second; 0 when not given
    };
    // An #EXT-X-KEY of METHOD=AES-128: AES-128-CBC with PKCS#7 padding.
    struct Key {
        QUrl url;       // the 16-byte key
        QByteArray iv;  // 16 bytes from its IV attribute; empty: each segment's media sequence number
    };
    struct Segment {
        QUrl url;
        double seconds = 0;
        qint64 sequence = 0;  // its media sequence number
        int key = -1;         // its index in `keys`; -1: not encrypted
    };

    bool master = false;
    std::vector<Variant> variants;  // master only, in playlist order
    std::vector<Segment> segments;  // media only, in playlist order
    std::vector<Key> keys;          // media only, in playlist order
    QString leftToFfmpeg;           // why the fetcher does not fetch this stream itself; empty when it does
};

// The most segments or variants one playlist may list: far beyond a day of one-second segments.
inline constexpr int kMaxPlaylistEntries = 100000;

// Reads a playlist fetched from `base`, against which its addresses are resolved. Every address is an
// absolute http or https one; a playlist naming anything else, or not starting with #EXTM3U, or listing more
// than kMaxPlaylistEntries, is left to ffmpeg with the reason.
Playlist ReadPlaylist(QByteArrayView text, const QUrl& base);

// The variant a recording takes: the one of highest bandwidth, the first of equals. Null for none.
const Playlist::Variant* ChosenVariant(const Playlist& playlist);

}  // namespace kanorive
