/*
 * Builds an HLS stream of packed audio, whose segments are bare ADTS frames behind an ID3
 * timestamp, in one variant per bit rate and encrypted if asked. For each rate ffmpeg encodes a
 * tone, which is cut between frames, tagged, perhaps encrypted, and listed in a variant playlist;
 * a master playlist names the variants. The media sequence number ties the parts together: it is
 * in the segment's file name, it follows from the playlist's first number, and it is the
 * encryption's IV. AudioPacketsHash reduces a file's audio to a hash, for comparing it with the
 * uncut copy kept for each rate.
 */
#include "PackedAudioHls.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

namespace kanorive::test {
namespace {

// The encoder is given this rate, and cutting and timestamps are computed from both values, so
// they must match the audio. One frame lasts 1024 / 48000 s, about 21.3 ms.
constexpr int kSampleRate = 48000;
constexpr int kSamplesPerFrame = 1024;

// Replaces an existing file; a short write counts as a failure. The directory must exist already.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

QByteArray Read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    return file.readAll();
}

void RunFfmpeg(const QStringList& arguments) {
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments);
    // waitForFinished() is also false when ffmpeg could not be started, so that case throws here
    // too.
    if (!ffmpeg.waitForFinished(300000) || ffmpeg.exitCode() != 0) {
        throw std::runtime_error("ffmpeg failed: " + ffmpeg.readAllStandardError().toStdString());
    }
}

// The tone in ADTS at `path`, and copied into an .m4a at `m4a` as ffmpeg records a stream.
void EncodeAdts(const QString& path, const QString& m4a, double seconds, int kilobitsPerSecond) {
    // The pitch follows the bit rate, 284 Hz at 64 kbit/s and 348 Hz at 128, so the variants
    // differ in sound.
    RunFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3")
                   .arg(220 + kilobitsPerSecond)
                   .arg(kSampleRate)
                   .arg(seconds),
               QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
               QStringLiteral("%1k").arg(kilobitsPerSecond), QStringLiteral("-f"), QStringLiteral("adts"),
               path});
    // Copying keeps the encoded packets as they are; encoding again would give audio that no
    // longer matches the segments.
    RunFfmpeg({QStringLiteral("-i"), path, QStringLiteral("-c"), QStringLiteral("copy"), m4a});
}

// The ADTS frames of `adts`, each whole.
std::vector<QByteArray> Frames(const QByteArray& adts) {
    std::vector<QByteArray> frames;
    qsizetype at = 0;
    while (at + 7 <= adts.size()) {
        const auto byte = [&](qsizetype i) { return qsizetype(static_cast<quint8>(adts.at(at + i))); };
        // The frame length, header included, has 13 bits: the low two of byte 3, all of byte 4 and
        // the top three of byte 5. Bytes 0x80, 0x2e, 0x7f give 0 + 368 + 3 = 371.
        const qsizetype length = (byte(3) & 0x03) << 11 | byte(4) << 3 | byte(5) >> 5;
        // A length below the 7-byte header is refused also because a length of 0 would keep the
        // loop in place for ever.
        if (byte(0) != 0xff || length < 7 || at + length > adts.size()) {
            throw std::runtime_error("ffmpeg wrote something other than ADTS frames");
        }
        frames.push_back(adts.mid(at, length));
        at += length;
    }
    return frames;
}

// Writes a size as ID3v2.4 wants it: four bytes, highest first, with 7 bits in each and the top
// bit clear. 300 is 2 * 128 + 44 and becomes 00 00 02 2c. Sizes from 2^28 up do not fit.
QByteArray Syncsafe(qsizetype size) {
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i) {
        bytes[i] = static_cast<char>(size & 0x7f);
        size >>= 7;
    }
    return bytes;
}

// An ID3v2.4 tag with the PRIV frame packed audio starts with: the segment's first timestamp at 90 kHz.
QByteArray TimestampTag(qint64 ticks) {
    QByteArray data = QByteArrayLiteral("com.apple.streaming.transportStreamTimestamp");
    // The zero byte ends the owner's name; the timestamp follows as eight bytes, highest first.
    data.append('\0');
    for (int shift = 56; shift >= 0; shift -= 8) {
        data.append(static_cast<char>((ticks >> shift) & 0xff));
    }
    // Each size leaves out its own 10-byte header: the data is 44 + 1 + 8 = 53 bytes, and the
    // tag's size is 63 with the frame's header. The two zero bytes are the frame's flags.
    const QByteArray frame = QByteArrayLiteral("PRIV") + Syncsafe(data.size()) + QByteArray(2, '\0') + data;
    return QByteArrayLiteral("ID3\x04\x00\x00") + Syncsafe(frame.size()) + frame;
}

QString VariantPlaylist(const QStringList& segments, const std::vector<double>& lengths,
                        const PackedAudioOptions& options) {
    // The target duration is rounded up to whole seconds: 2.0 stays 2 and 2.5 becomes 3. No
    // segment is longer than that, because segments are cut down to whole frames.
    QString text =
        QStringLiteral("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:%1\n#EXT-X-MEDIA-SEQUENCE:%2\n")
            .arg(int(options.segmentSeconds + 0.999))
            .arg(options.firstSequence);
    // The tag gives no IV, so a player takes the segment's sequence number for it, as
    // EncryptSegment does.
    if (options.encrypted) {
        text += QStringLiteral("#EXT-X-KEY:METHOD=AES-128,URI=\"serve.key\"\n");
    }
    for (qsizetype i = 0; i < segments.size(); ++i) {
        text += QStringLiteral("#EXTINF:%1,\n%2\n").arg(lengths[size_t(i)], 0, 'f', 5).arg(segments[i]);
    }
    return text + QStringLiteral("#EXT-X-ENDLIST\n");
}

}  // namespace

// AES-128 in CBC mode with the padding OpenSSL adds by default. `key` must hold 16 bytes, as the
// cipher reads that many whatever its size.
QByteArray EncryptSegment(const QByteArray& plain, const QByteArray& key, qint64 sequence) {
    QByteArray iv(16, '\0');
    // The sequence number fills the IV's last eight bytes, highest first: 258 sets iv[14] to 1 and
    // iv[15] to 2.
    for (int i = 0; i < 8; ++i) {
        iv[15 - i] = static_cast<char>((sequence >> (8 * i)) & 0xff);
    }
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  EVP_CIPHER_CTX_free);
    // Padding adds 1 to 16 bytes, so 16 spare ones are enough: 30 bytes become 32, and 32 become
    // 48. The rest is cut off at the end.
    QByteArray out(plain.size() + 16, '\0');
    int written = 0;
    int last = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(plain.constData());
    auto* to = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(iv.constData())) != 1 ||
        EVP_EncryptUpdate(context.get(), to, &written, in, int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), to + written, &last) != 1) {
        throw std::runtime_error("cannot encrypt a segment");
    }
    out.truncate(written + last);
    return out;
}

PackedAudioStream MakePackedAudioHls(const QString& dir, const PackedAudioOptions& options) {
    QDir().mkpath(dir);
    PackedAudioStream stream;
    stream.key = QByteArray(16, '\0');
    for (char& c : stream.key) {
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    }
    Write(QDir(dir).filePath(QStringLiteral("serve.key")), stream.key);
    // Rounded down to whole frames: 1 second gives 46.875, so 46 frames or 0.98133 s. The result
    // must be at least 1, or the loop over the frames would not advance.
    const int framesPerSegment = int(options.segmentSeconds * kSampleRate / kSamplesPerFrame);
    QString master = QStringLiteral("#EXTM3U\n");
    for (const int kbps : options.kilobitsPerSecond) {
        const QString whole = QDir(dir).filePath(QStringLiteral("whole_%1k.aac").arg(kbps));
        stream.wholeAudio[kbps] = QDir(dir).filePath(QStringLiteral("whole_%1k.m4a").arg(kbps));
        EncodeAdts(whole, stream.wholeAudio[kbps], options.seconds, kbps);
        const std::vector<QByteArray> frames = Frames(Read(whole));
        QStringList names;
        std::vector<double> lengths;
        // The last segment takes the frames left over and may be shorter; its own length goes into
        // the playlist.
        for (size_t first = 0; first < frames.size(); first += size_t(framesPerSegment)) {
            const size_t end = std::min(frames.size(), first + size_t(framesPerSegment));
            const qint64 sequence = options.firstSequence + qint64(names.size());
            // Counted from the first frame, so rounding does not add up over segments. With 46
            // frames each, the second starts at 46 * 1024 * 90000 / 48000 = 88320 ticks.
            QByteArray segment = TimestampTag(qint64(first) * kSamplesPerFrame * 90000 / kSampleRate);
            for (size_t f = first; f < end; ++f) {
                segment += frames[f];
            }
            const QString name = QStringLiteral("%1k/segment%2.aac").arg(kbps).arg(sequence);
            QDir(dir).mkpath(QStringLiteral("%1k").arg(kbps));
            // The tag is encrypted together with the frames, since a player decrypts the segment
            // as a whole.
            Write(QDir(dir).filePath(name),
                  options.encrypted ? EncryptSegment(segment, stream.key, sequence) : segment);
            names << name;
            lengths.push_back(double(end - first) * kSamplesPerFrame / kSampleRate);
        }
        stream.segments[kbps] = names;
        Write(QDir(dir).filePath(QStringLiteral("index_%1k.m3u8").arg(kbps)),
              VariantPlaylist(names, lengths, options).toUtf8());
        stream.bandwidth[kbps] = qint64(kbps) * 1000;
        master += QStringLiteral("#EXT-X-STREAM-INF:BANDWIDTH=%1,CODECS=\"mp4a.40.2\"\nindex_%2k.m3u8\n")
                      .arg(stream.bandwidth[kbps])
                      .arg(kbps);
    }
    Write(QDir(dir).filePath(QStringLiteral("index.m3u8")), master.toUtf8());
    return stream;
}

// Hashes the packets without decoding them, so a container's tags and layout do not count. A
// failure comes back as text in place of the hash instead of being thrown.
QString AudioPacketsHash(const QString& file) {
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file, QStringLiteral("-map"),
         QStringLiteral("0:a"), QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
         QStringLiteral("streamhash"), QStringLiteral("-hash"), QStringLiteral("md5"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
        return QStringLiteral("ffmpeg failed: ") + QString::fromUtf8(ffmpeg.readAllStandardError());
    }
    return QString::fromUtf8(ffmpeg.readAllStandardOutput()).trimmed();
}

}  // namespace kanorive::test
