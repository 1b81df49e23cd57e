/*
 * Reads HLS playlist text into variants, segments and keys, or into one reason for not handling
 * it. ReadPlaylist cuts the text into lines and feeds them in order to a Reader, where tag lines
 * set state (duration, bandwidth, sequence number, current key) and address lines use it to add an
 * entry. Order therefore matters: a tag acts on addresses after it. A reason recorded by
 * LeaveToFfmpeg does not stop the reading, but Finish then empties the lists. ChosenVariant works
 * on the finished result.
 */
#include "hls/Playlist.h"

#include <algorithm>
#include <cctype>

#include <QByteArray>
#include <QList>

#include "core/Translation.h"
#include "playback/StreamAddress.h"

namespace kanorive {
namespace {

// The value of attribute `name` in an attribute list ("A=1,B=\"x,y\""), quotes removed; empty when absent.
QByteArray Attribute(QByteArrayView list, QByteArrayView name) {
    // Steps from attribute to attribute, `at` being the start of a name. In A=1,B="x,y" the first
    // value ends at the comma at 3, so `at` becomes 4; B's value runs from quote to quote, 6 to
    // 10, and its inner comma splits nothing. The first attribute of the name wins, and an empty
    // value looks the same as an absent one.
    qsizetype at = 0;
    while (at < list.size()) {
        const qsizetype equals = list.indexOf('=', at);
        if (equals < 0) {
            break;
        }
        const QByteArrayView key = list.sliced(at, equals - at).trimmed();
        qsizetype end = equals + 1;
        QByteArrayView value;
        if (end < list.size() && list.at(end) == '"') {
            const qsizetype close = list.indexOf('"', end + 1);
            // An unclosed quote takes the rest of the list as its value.
            const qsizetype stop = close < 0 ? list.size() : close;
            value = list.sliced(end + 1, stop - end - 1);
            end = close < 0 ? list.size() : close + 1;
            // Anything between the closing quote and the next comma is skipped, so the next name
            // starts cleanly after that comma.
            const qsizetype comma = list.indexOf(',', end);
            end = comma < 0 ? list.size() : comma;
        } else {
            const qsizetype comma = list.indexOf(',', end);
            const qsizetype stop = comma < 0 ? list.size() : comma;
            value = list.sliced(end, stop - end).trimmed();
            end = stop;
        }
        if (key == name) {
            return value.toByteArray();
        }
        at = end + 1;
    }
    return {};
}

// A tag line's name ("#EXT-X-KEY") and what follows its colon.
struct Tag {
    QByteArrayView name;
    QByteArrayView value;
};

Tag SplitTag(QByteArrayView line) {
    const qsizetype colon = line.indexOf(':');
    // Only the first colon splits, so those inside a quoted address stay in the value; a line
    // without one is all name.
    return colon < 0 ? Tag{line, {}} : Tag{line.first(colon), line.sliced(colon + 1)};
}

// Why a media playlist tag keeps the fetcher away, or empty for a tag it handles or may pass over.
QString UnhandledTag(const Tag& tag) {
    if (tag.name == "#EXT-X-SESSION-KEY") {
        // A master's announcement of the keys its variants name; each variant's own tags decide.
        const QByteArray method = Attribute(tag.value, "METHOD");
        return method == "NONE" || method == "AES-128"
                   ? QString()
                   : Text::tr("encrypted segments (%1)").arg(QLatin1String(method));
    }
    if (tag.name == "#EXT-X-BYTERANGE") {
        return Text::tr("segments as byte ranges");
    }
    if (tag.name == "#EXT-X-DISCONTINUITY") {
        return Text::tr("a discontinuity");
    }
    if (tag.name == "#EXT-X-MAP") {
        return Text::tr("an initialisation section");
    }
    if (tag.name == "#EXT-X-MEDIA" && !Attribute(tag.value, "URI").isEmpty()) {
        return Text::tr("separate renditions");
    }
    // Unknown tags and plain comment lines end up here too, and are passed over.
    return {};
}

// The 16 bytes of an IV attribute ("0x" and up to 32 hex digits, a shorter one padded on the left with
// zeros); empty when it is not one.
QByteArray InitialisationVector(QByteArrayView text) {
    // The sizes allow "0x" and 1 to 32 digits, which also keeps the padding count below from going
    // negative.
    if (text.size() < 3 || text.size() > 34 || text.at(0) != '0' ||
        (text.at(1) != 'x' && text.at(1) != 'X')) {
        return {};
    }
    QByteArray digits = text.sliced(2).toByteArray();
    // fromHex skips characters that are not hex digits, so without this check a bad IV could come
    // out shorter than 16 bytes.
    for (const char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return {};
        }
    }
    // "0x1F" becomes thirty zeros and "1F", that is fifteen zero bytes and then 0x1F.
    digits = QByteArray(32 - digits.size(), '0') + digits;
    return QByteArray::fromHex(digits);
}

// Builds one playlist from lines given in order. The pending fields carry what a tag said to the
// next address, while `currentKey_` and `nextSequence_` last across addresses. Finish moves the
// result out, so it is called once, at the end.
class Reader {
public:
    explicit Reader(const QUrl& base) : base_(base) {}

    void Line(QByteArrayView line) {
        if (line.isEmpty()) {
            return;
        }
        if (line.startsWith('#')) {
            Tagged(SplitTag(line));
        } else {
            Address(line);
        }
    }

    Playlist Finish() {
        // The checks on the whole playlist run only when no line has given a reason already, since
        // an earlier refusal explains more than a list left empty by it.
        if (playlist_.leftToFfmpeg.isEmpty()) {
            if (playlist_.master) {
                if (!playlist_.segments.empty()) {
                    LeaveToFfmpeg(Text::tr("a playlist of both variants and segments"));
                } else if (playlist_.variants.empty()) {
                    LeaveToFfmpeg(Text::tr("a master playlist without variants"));
                }
            } else if (playlist_.segments.empty()) {
                LeaveToFfmpeg(Text::tr("a playlist without segments"));
            }
        }
        // A caller gets either a reason or filled lists, never a partly read playlist to act on;
        // `master` keeps its value.
        if (!playlist_.leftToFfmpeg.isEmpty()) {
            playlist_.variants.clear();
            playlist_.segments.clear();
            playlist_.keys.clear();
        }
        return std::move(playlist_);
    }

    void LeaveToFfmpeg(const QString& why) {
        // The first reason is kept; later ones are dropped.
        if (playlist_.leftToFfmpeg.isEmpty()) {
            playlist_.leftToFfmpeg = why;
        }
    }

private:
    void Tagged(const Tag& tag) {
        if (tag.name == "#EXT-X-STREAM-INF") {
            playlist_.master = true;
            // A missing or unreadable number reads as 0, so such a variant ranks lowest but is
            // still listed.
            pendingBandwidth_ = Attribute(tag.value, "BANDWIDTH").toLongLong();
            pendingVariant_ = true;
        } else if (tag.name == "#EXTINF") {
            const qsizetype comma = tag.value.indexOf(',');
            pendingSeconds_ = (comma < 0 ? tag.value : tag.value.first(comma)).toByteArray().toDouble();
        } else if (tag.name == "#EXT-X-MEDIA-SEQUENCE") {
            // Far below where counting on through kMaxPlaylistEntries segments could overflow.
            nextSequence_ =
                std::clamp<qint64>(tag.value.toByteArray().trimmed().toLongLong(), 0, qint64(1) << 62);
        } else if (tag.name == "#EXT-X-KEY") {
            Key(tag.value);
        } else if (const QString why = UnhandledTag(tag); !why.isEmpty()) {
            LeaveToFfmpeg(why);
        }
    }

    void Address(QByteArrayView line) {
        // Resolving against the base comes before the scheme check, because a relative address has
        // no scheme of its own to test.
        const QUrl url = base_.resolved(QUrl(QString::fromUtf8(line.trimmed()), QUrl::StrictMode));
        if (!url.isValid() || !IsPlayableStreamAddress(url.toString(QUrl::FullyEncoded))) {
            LeaveToFfmpeg(Text::tr("an address that is not http or https"));
            return;
        }
        if (std::max(playlist_.variants.size(), playlist_.segments.size()) >= size_t(kMaxPlaylistEntries)) {
            LeaveToFfmpeg(Text::tr("more than %1 entries").arg(kMaxPlaylistEntries));
            return;
        }
        // The flag covers one address only: a second address after the same #EXT-X-STREAM-INF
        // counts as a segment, and Finish then refuses the mixture.
        if (pendingVariant_) {
            playlist_.variants.push_back({url, std::max<qint64>(0, pendingBandwidth_)});
            pendingVariant_ = false;
        } else {
            // With a media sequence of 7 the segments get 7, 8, 9 and so on; a segment without an
            // IV from its key is decrypted with this number.
            playlist_.segments.push_back({url, pendingSeconds_, nextSequence_++, currentKey_});
        }
        // Cleared so that an address without its own #EXTINF gets 0 rather than the previous
        // duration.
        pendingSeconds_ = 0;
    }

    // An #EXT-X-KEY applies to the segments after it, up to the next one; METHOD=NONE ends encryption.
    void Key(QByteArrayView attributes) {
        const QByteArray method = Attribute(attributes, "METHOD");
        if (method == "NONE") {
            currentKey_ = -1;
            return;
        }
        if (method != "AES-128") {
            LeaveToFfmpeg(Text::tr("encrypted segments (%1)").arg(QLatin1String(method)));
            return;
        }
        const QByteArray format = Attribute(attributes, "KEYFORMAT");
        if (!format.isEmpty() && format != "identity") {
            LeaveToFfmpeg(Text::tr("a key of format %1").arg(QLatin1String(format)));
            return;
        }
        const QByteArray address = Attribute(attributes, "URI");
        const QUrl url = base_.resolved(QUrl(QString::fromUtf8(address), QUrl::StrictMode));
        // An empty address has to be tested by itself, as it resolves to the playlist's own
        // address, which could pass the other checks.
        if (address.isEmpty() || !url.isValid() ||
            !IsPlayableStreamAddress(url.toString(QUrl::FullyEncoded))) {
            LeaveToFfmpeg(Text::tr("a key address that is not http or https"));
            return;
        }
        const QByteArray ivText = Attribute(attributes, "IV");
        const QByteArray iv = InitialisationVector(ivText);
        // An empty `iv` alone is ambiguous: without an IV attribute the sequence number serves
        // instead, but an unreadable one must not fall back to that.
        if (!ivText.isEmpty() && iv.isEmpty()) {
            LeaveToFfmpeg(Text::tr("a key with an unreadable IV"));
            return;
        }
        if (playlist_.keys.size() >= size_t(kMaxPlaylistEntries)) {
            LeaveToFfmpeg(Text::tr("more than %1 entries").arg(kMaxPlaylistEntries));
            return;
        }
        playlist_.keys.push_back({url, iv});
        // Segments refer to keys by index, so growth of the vector does not disturb them; -1 means
        // unencrypted.
        currentKey_ = int(playlist_.keys.size()) - 1;
    }

    QUrl base_;
    Playlist playlist_;
    qint64 nextSequence_ = 0;
    int currentKey_ = -1;
    bool pendingVariant_ = false;
    qint64 pendingBandwidth_ = 0;
    double pendingSeconds_ = 0;
};

}  // namespace

Playlist ReadPlaylist(QByteArrayView text, const QUrl& base) {
    Reader reader(base);
    // A byte-order mark before the first tag is allowed by no version of the format, but harmless.
    if (text.startsWith("\xEF\xBB\xBF")) {
        text = text.sliced(3);
    }
    if (!text.startsWith("#EXTM3U")) {
        reader.LeaveToFfmpeg(Text::tr("not an HLS playlist"));
        return reader.Finish();
    }
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        // A last line without a newline is read as well.
        if (end < 0) {
            end = text.size();
        }
        QByteArrayView line = text.sliced(at, end - at);
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        reader.Line(line.trimmed());
        at = end + 1;
    }
    return reader.Finish();
}

// The variant of highest bandwidth, the first listed among equals, or null when there is none. The
// pointer leads into `playlist`, so it is good only while that lives and its variants are
// unchanged.
const Playlist::Variant* ChosenVariant(const Playlist& playlist) {
    const auto best =
        std::max_element(playlist.variants.begin(), playlist.variants.end(),
                         [](const auto& a, const auto& b) { return a.bandwidth < b.bandwidth; });
    return best == playlist.variants.end() ? nullptr : &*best;
}

}  // namespace kanorive
