/*
 * Sums up in one line of text how a stream would be recorded, with a single try for each request
 * and no stop flag. SurveyStream lets FetchMediaPlaylist follow the masters, then joins what the
 * helpers say of the first segment, the encryption and the segment length. FirstSegmentText can
 * turn the verdict, so a playlist that reads well may still end with `ok` false.
 */
#include "hls/StreamSurvey.h"

#include <cmath>

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include "core/Translation.h"
#include "hls/Aes128.h"
#include "hls/PackedAudio.h"
#include "hls/Requests.h"
#include "hls/Variant.h"

namespace kanorive {
namespace {

QString MasterText(const MediaPlaylistFetch& media) {
    if (media.masters == 0) {
        return Text::tr("a media playlist, no master");
    }
    // Both figures are of the first master, however many were followed. 127600 bits per second
    // reads as 128 kb/s, and a bandwidth not given as 0.
    return Text::tr("master of %1 variants, best %2 kb/s")
        .arg(media.variants)
        .arg(qRound64(double(media.chosenBandwidth) / 1000));
}

QString EncryptionText(const Playlist& playlist) {
    // Judges by the first segment alone, which must exist; a later change of key or encryption is
    // not mentioned.
    const int key = playlist.segments.front().key;
    if (key < 0) {
        return Text::tr("not encrypted");
    }
    return playlist.keys.at(size_t(key)).iv.isEmpty() ? Text::tr("AES-128, IV from the sequence number")
                                                      : Text::tr("AES-128, IV given");
}

QString SegmentLengthText(const Playlist& playlist) {
    // Takes the longest, so a short last segment does not count: 6.006, 6.006 and 3.2 read as 6 s.
    double seconds = 0;
    for (const Playlist::Segment& segment : playlist.segments) {
        seconds = std::max(seconds, segment.seconds);
    }
    return Text::tr("%1 s segments").arg(std::round(seconds));
}

// The first segment fetched, decrypted with its key when it has one, and told by its first bytes.
QString FirstSegmentText(HttpClient& http, const Playlist& playlist, bool& ok) {
    const Playlist::Segment& first = playlist.segments.front();
    QByteArray body;
    if (const HttpFailure failure = FetchWithRetries(http, first.url, 0, nullptr, body)) {
        ok = false;
        return Text::tr("its first segment: %1").arg(failure.Name());
    }
    KeyRing keys;
    const auto fetchKey = [&](const QUrl& url, QByteArray& keyBody) {
        return FetchWithRetries(http, url, 0, nullptr, keyBody);
    };
    if (const std::optional<DecryptionProblem> problem =
            DecryptSegment(playlist, first, keys, fetchKey, body)) {
        ok = false;
        return problem->kind == DecryptionProblem::Kind::Key
                   ? problem->why
                   : Text::tr("its first segment cannot be decrypted");
    }
    switch (FormatOf(body)) {
        case SegmentFormat::MpegTs:
            return Text::tr("MPEG-TS");
        case SegmentFormat::PackedAudio:
            return Text::tr("packed audio");
        case SegmentFormat::Unknown:
            break;
    }
    ok = false;
    return Text::tr("segments that are neither MPEG-TS nor packed audio");
}

}  // namespace

StreamSurvey SurveyStream(HttpClient& http, const QString& url) {
    StreamSurvey survey;
    const MediaPlaylistFetch media = FetchMediaPlaylist(http, QUrl(url), nullptr);
    QStringList parts;
    // When the very first playlist cannot be read, nothing is known of the stream's shape, and the
    // text holds only the reason.
    if (media.masters > 0 || media.end == MediaPlaylistFetch::End::Read) {
        parts << MasterText(media);
    }
    switch (media.end) {
        case MediaPlaylistFetch::End::Read:
            break;
        case MediaPlaylistFetch::End::LeftToFfmpeg:
            // Still counts as good, since ffmpeg can record what the fetcher leaves to it.
            survey.ok = true;
            parts << Text::tr("ffmpeg would fetch it: %1").arg(media.why);
            survey.text = parts.join(QStringLiteral("; "));
            return survey;
        case MediaPlaylistFetch::End::Failed:
        case MediaPlaylistFetch::End::Stopped:
            parts << media.failure.Reason();
            survey.text = parts.join(QStringLiteral("; "));
            return survey;
    }
    // Set before the call, as FirstSegmentText only ever clears it; the closing remark is then
    // added only if it still holds.
    survey.ok = true;
    parts << FirstSegmentText(http, media.playlist, survey.ok) << EncryptionText(media.playlist)
          << SegmentLengthText(media.playlist);
    if (survey.ok) {
        parts << Text::tr("kanorive-rec fetches it itself");
    }
    survey.text = parts.join(QStringLiteral("; "));
    return survey;
}

}  // namespace kanorive
