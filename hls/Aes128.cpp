/*
 * Decrypts an encrypted segment in place. DecryptSegment finds the segment's key entry in the
 * playlist, asks the KeyRing for the bytes, picks the IV and hands all three to DecryptAes128Cbc.
 * The ring's map is shared between threads under one mutex: the first caller for an address
 * fetches outside the lock while later ones wait on the condition variable. Failures travel as
 * values, a key's in its `why` and a cipher's as an empty optional.
 */
#include "hls/Aes128.h"

#include <openssl/evp.h>

#include <limits>
#include <memory>
#include <utility>

#include "core/Translation.h"

namespace kanorive {
namespace {

constexpr qsizetype kBlockBytes = 16;

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

const unsigned char* Bytes(QByteArrayView data) {
    return reinterpret_cast<const unsigned char*>(data.data());
}

KeyRing::Key FetchKey(const QUrl& url, const KeyRing::FetchFn& fetch) {
    QByteArray body;
    const HttpFailure failure = fetch(url, body);
    const QString address = url.toString(QUrl::FullyEncoded);
    // An oversized body is told as a wrong key rather than a failed request, so this case comes
    // before the general one and leaves `failure` empty.
    if (failure.IsTransfer("CURLE_FILESIZE_EXCEEDED")) {
        return {{},
                Text::tr("the key %1 has more than %2 bytes, not %3")
                    .arg(address)
                    .arg(kMaxKeyBodyBytes)
                    .arg(kAesKeyBytes),
                {}};
    }
    if (failure) {
        return {{}, Text::tr("the key %1: %2").arg(address, failure.Name()), failure};
    }
    if (body.size() != kAesKeyBytes) {
        return {{},
                Text::tr("the key %1 has %2 bytes, not %3").arg(address).arg(body.size()).arg(kAesKeyBytes),
                {}};
    }
    return {body, {}, {}};
}

}  // namespace

QByteArray SequenceIv(qint64 sequence) {
    QByteArray iv(kBlockBytes, '\0');
    auto value = static_cast<quint64>(sequence);
    // Fills the last eight bytes from the low end: 258 (0x0102) puts 0x02 in byte 15 and 0x01 in
    // byte 14, and the first eight stay zero.
    for (qsizetype i = kBlockBytes - 1; i >= kBlockBytes - 8; --i) {
        iv[i] = static_cast<char>(value & 0xff);
        value >>= 8;
    }
    return iv;
}

std::optional<QByteArray> DecryptAes128Cbc(QByteArrayView data, QByteArrayView key, QByteArrayView iv) {
    // libcrypto takes lengths as int, so the size and the spare output block added below must fit
    // one together.
    if (data.isEmpty() || data.size() % kBlockBytes != 0 || key.size() != kAesKeyBytes ||
        iv.size() != kBlockBytes || data.size() > std::numeric_limits<int>::max() - kBlockBytes) {
        return std::nullopt;
    }
    const std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, Bytes(key), Bytes(iv)) != 1) {
        return std::nullopt;
    }
    QByteArray plain(data.size() + kBlockBytes, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    int written = 0;
    int last = 0;
    // The final step checks the padding: every one of its bytes holds its length, 1 to 16.
    if (EVP_DecryptUpdate(context.get(), out, &written, Bytes(data), int(data.size())) != 1 ||
        EVP_DecryptFinal_ex(context.get(), out + written, &last) != 1) {
        return std::nullopt;
    }
    // The update holds the last block back for the final step: 32 bytes of which five are padding
    // give 16, then 11, so 27 stay.
    plain.truncate(written + last);
    return plain;
}

KeyRing::Key KeyRing::Get(const QUrl& url, const FetchFn& fetch) {
    const QString name = url.toString(QUrl::FullyEncoded);
    std::unique_lock lock(mutex_);
    // Inserting other addresses into a std::map leaves this iterator valid, so it can be used
    // again after the unlocked fetch.
    const auto [entry, fresh] = entries_.try_emplace(name);
    if (!fresh) {
        cv_.wait(lock, [&, found = entry] { return found->second.done; });
        // A failed fetch is kept as well: later callers get the same `why` without a new request.
        return entry->second.key;
    }
    lock.unlock();
    Key key = FetchKey(url, fetch);
    lock.lock();
    entry->second = {true, key};
    cv_.notify_all();
    return key;
}

std::optional<DecryptionProblem> DecryptSegment(const Playlist& playlist, const Playlist::Segment& segment,
                                                KeyRing& keys, const KeyRing::FetchFn& fetchKey,
                                                QByteArray& body) {
    if (segment.key < 0) {
        return std::nullopt;
    }
    const Playlist::Key& key = playlist.keys.at(size_t(segment.key));
    const KeyRing::Key bytes = keys.Get(key.url, fetchKey);
    if (!bytes.why.isEmpty()) {
        return DecryptionProblem{DecryptionProblem::Kind::Key, bytes.why, bytes.failure};
    }
    std::optional<QByteArray> plain =
        DecryptAes128Cbc(body, bytes.bytes, key.iv.isEmpty() ? SequenceIv(segment.sequence) : key.iv);
    if (!plain) {
        return DecryptionProblem{DecryptionProblem::Kind::Bytes, {}, {}};
    }
    // `body` changes only here, so after a problem the caller still holds the cipher text.
    body = std::move(*plain);
    return std::nullopt;
}

}  // namespace kanorive
