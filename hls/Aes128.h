#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include "hls/Playlist.h"
#include "net/HttpFailure.h"

namespace kanorive {

// HLS's AES-128 encryption: each segment whole in AES-128-CBC with PKCS#7 padding, under a 16-byte key that
// the playlist names by address. OpenSSL's libcrypto does the cipher.

inline constexpr qsizetype kAesKeyBytes = 16;
// A key's body is read up to this much, so that a wrong one can be told apart from a long one.
inline constexpr qint64 kMaxKeyBodyBytes = 1024;

// The IV of a segment whose key names none: its media sequence number as a 128-bit big-endian number.
QByteArray SequenceIv(qint64 sequence);

// The plain text of `data`, its padding checked and removed; none when `data` is not whole blocks or its
// padding is not PKCS#7's.
std::optional<QByteArray> DecryptAes128Cbc(QByteArrayView data, QByteArrayView key, QByteArrayView iv);

// The keys of one recording, each fetched once, by the first worker that needs it, however many segments
// and workers share it; the others wait for that fetch.
class KeyRing {
public:
    struct Key {
        QByteArray bytes;     // kAesKeyBytes when `why` is empty
        QString why;          // why there is no key: its fetch failed or its body is not a key
        HttpFailure failure;  // the request's failure, when that is why
    };
    // Fetches `url` into the body: one GET with whatever retries the caller allows.
    using FetchFn = std::function<HttpFailure(const QUrl& url, QByteArray& body)>;

    Key Get(const QUrl& url, const FetchFn& fetch);

private:
    struct Entry {
        bool done = false;
        Key key;
    };
    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<QString, Entry> entries_;
};

// Why a segment's bytes cannot be decrypted.
struct DecryptionProblem {
    enum class Kind {
        Key,    // its key failed: `why` says how
        Bytes,  // they are not whole blocks, or bear a bad padding
    };
    Kind kind = Kind::Bytes;
    QString why;
    HttpFailure failure;  // the key's request, when that failed
};

// Decrypts `body`, a segment of `playlist`, in place with the segment's key, fetched through `keys` with
// `fetchKey`, and its IV or else the one of its sequence number. An unencrypted segment is left as it is.
std::optional<DecryptionProblem> DecryptSegment(const Playlist& playlist, const Playlist::Segment& segment,
                                                KeyRing& keys, const KeyRing::FetchFn& fetchKey,
                                                QByteArray& body);

}  // namespace kanorive
