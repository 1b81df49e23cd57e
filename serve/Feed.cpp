/*
 * Builds the podcast RSS text for one series or for the first recordings of the library, and the
 * relative addresses that feeds, QR codes, pages, audio and art are reached under. BuildFeed picks
 * indexes into the snapshot's recordings, passes over them once to find the channel's art and
 * author, then again to let AddItem append each one to the same string. The paths have no leading
 * slash, so a base ending in "/" goes straight before them. Ids enter them unchanged; XML escaping
 * happens where an address is written into the feed.
 */
#include "serve/Feed.h"

#include <algorithm>

#include "serve/Markup.h"

namespace kanorive {

namespace {

void AddItem(QString& out, const Recording& recording, const QString& base) {
    const RecordingTags& tags = recording.tags;
    out += QStringLiteral("<item><title>") + Escaped(tags.title) + QStringLiteral("</title>");
    // The id is not an address. Without isPermaLink="false" readers would take it for a link,
    // which is the RSS default.
    out += QStringLiteral("<guid isPermaLink=\"false\">") + Escaped(recording.contentsId) +
           QStringLiteral("</guid>");
    if (recording.start.isValid()) {
        out += QStringLiteral("<pubDate>") + Rfc2822Date(recording.start) + QStringLiteral("</pubDate>");
    }
    out += QStringLiteral("<enclosure url=\"") + Escaped(base + AudioPath(recording)) +
           QStringLiteral("\" length=\"") + QString::number(recording.size) +
           QStringLiteral("\" type=\"audio/mp4\"/>");
    // Whole seconds, rounded down: 1799999 ms gives 1799.
    out += QStringLiteral("<itunes:duration>") + QString::number(tags.durationMs / 1000) +
           QStringLiteral("</itunes:duration>");
    // ArtPath answers a .jpg path even for an empty type, so a recording without art has to be
    // kept from it here.
    if (!tags.artType.isEmpty()) {
        out += QStringLiteral("<itunes:image href=\"") + Escaped(base + ArtPath(recording)) +
               QStringLiteral("\"/>");
    }
    if (!tags.station.isEmpty()) {
        out += QStringLiteral("<itunes:author>") + Escaped(tags.station) + QStringLiteral("</itunes:author>");
    }
    if (tags.track > 0) {
        out += QStringLiteral("<itunes:episode>") + QString::number(tags.track) +
               QStringLiteral("</itunes:episode>");
    }
    // Readers take a description for HTML: the sub-title and the tracklist are text, so they are escaped as
    // HTML (the tracklist's lines kept as line breaks), then as XML.
    QString description = Escaped(tags.subTitle);
    // The line breaks go in after the first escaping, or they would be escaped as text themselves.
    // A tracklist of "A & B" and "C" becomes "A &amp; B<br>C" here, and the escaping below then
    // turns its markup into plain XML text. The blank line before it is added only when a
    // sub-title precedes it.
    if (!tags.tracklist.isEmpty()) {
        description += (description.isEmpty() ? QString() : QStringLiteral("<br><br>")) +
                       Escaped(tags.tracklist).replace(u'\n', QStringLiteral("<br>"));
    }
    out += QStringLiteral("<description>") + Escaped(description) + QStringLiteral("</description></item>\n");
}

}  // namespace

QString FeedPath(const QString& seriesId) {
    return QStringLiteral("feed/") + seriesId + QStringLiteral(".xml");
}

QString QrPath(const QString& seriesId) {
    return QStringLiteral("qr/") + seriesId + QStringLiteral(".svg");
}

QString AudioPath(const Recording& recording) {
    return QStringLiteral("audio/") + recording.id + QStringLiteral(".m4a");
}

QString ArtPath(const Recording& recording) {
    // Every type other than image/png, an empty one included, gets .jpg.
    return QStringLiteral("art/") + recording.id +
           (recording.tags.artType == "image/png" ? QStringLiteral(".png") : QStringLiteral(".jpg"));
}

QString SeriesPagePath(const QString& seriesId) {
    return QStringLiteral("series/") + seriesId + QStringLiteral(".html");
}

QString SeriesListPath(const QString& seriesId) {
    return QStringLiteral("list/") + seriesId + QStringLiteral(".html");
}

QByteArray BuildFeed(const LibrarySnapshot& library, const SeriesGroup* series, const QString& base,
                     size_t newest) {
    std::vector<size_t> all;
    if (series == nullptr) {
        // The first indexes are taken as they stand, so the snapshot must hold its newest
        // recordings first. The smaller count keeps them in range: a `newest` of 300 with 12
        // recordings gives 0 to 11. A series ignores `newest`.
        all.resize(std::min(newest, library.recordings.size()));
        for (size_t i = 0; i < all.size(); ++i) {
            all[i] = i;
        }
    }
    // This reference may bind to `all`, which is therefore declared outside the block above and
    // lives until the last item is written.
    const std::vector<size_t>& items = series ? series->recordings : all;
    const QString title = series ? series->title : QStringLiteral("Kanorive");
    // The channel's art and author are those of its newest recording that has them.
    const Recording* withArt = nullptr;
    QString author;
    for (const size_t index : items) {
        const Recording& recording = *library.recordings[index];
        if (withArt == nullptr && !recording.tags.artType.isEmpty()) {
            withArt = &recording;
        }
        if (author.isEmpty()) {
            author = recording.tags.station;
        }
    }
    QString out;
    // Only an estimate to spare reallocations: 300 items reserve 210600 characters, and a longer
    // feed still grows.
    out.reserve(qsizetype(600 + items.size() * 700));
    out += QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<rss version=\"2.0\" "
        "xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\">\n<channel>\n<title>");
    out += Escaped(title) + QStringLiteral("</title>\n<link>") + Escaped(base) + QStringLiteral("</link>\n");
    out += QStringLiteral("<description>") +
           Escaped(series ? QStringLiteral("Recordings of %1 made by Kanorive").arg(title)
                          : QStringLiteral("The newest recordings made by Kanorive")) +
           QStringLiteral("</description>\n<language>ja</language>\n");
    out += QStringLiteral("<itunes:author>") + Escaped(author.isEmpty() ? QStringLiteral("NHK") : author) +
           QStringLiteral("</itunes:author>\n");
    if (withArt != nullptr) {
        out += QStringLiteral("<itunes:image href=\"") + Escaped(base + ArtPath(*withArt)) +
               QStringLiteral("\"/>\n");
    }
    for (const size_t index : items) {
        AddItem(out, *library.recordings[index], base);
    }
    out += QStringLiteral("</channel>\n</rss>\n");
    return out.toUtf8();
}

}  // namespace kanorive
