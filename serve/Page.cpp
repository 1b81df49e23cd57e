#include "serve/Page.h"

#include <algorithm>

#include "serve/Feed.h"
#include "serve/Markup.h"

namespace kanorive {

namespace {

constexpr size_t kNewestOnPage = 20;

const QString kWeekdays = QStringLiteral("月火水木金土日");

QString DayOf(const QDateTime& start) {
    if (!start.isValid()) {
        return {};
    }
    return start.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" (") +
           kWeekdays.at(start.date().dayOfWeek() - 1) + u')';
}

// Addresses in the page are relative to `up`: empty for the site's own, "../" for a page a folder below it.
void AddRecording(QString& out, const Recording& recording, const QString& up) {
    const RecordingTags& tags = recording.tags;
    out += QStringLiteral("<li class=\"rec\" data-id=\"") + recording.id +
           QStringLiteral("\" data-series=\"") + recording.seriesId + QStringLiteral("\" data-src=\"") + up +
           AudioPath(recording) + u'"';
    if (!tags.artType.isEmpty()) {
        out += QStringLiteral(" data-art=\"") + up + ArtPath(recording) + u'"';
    }
    out += QStringLiteral("><button type=\"button\" class=\"pick\">");
    if (!tags.artType.isEmpty()) {
        out += QStringLiteral("<img src=\"") + up + ArtPath(recording) +
               QStringLiteral("\" alt=\"\" loading=\"lazy\">");
    } else {
        out += QStringLiteral("<span class=\"noart\"></span>");
    }
    out += QStringLiteral("<span class=\"text\"><span class=\"title\">") + Escaped(tags.title) +
           QStringLiteral("</span><span class=\"meta\">") + DayOf(recording.start) + QStringLiteral(" · ") +
           ClockLength(tags.durationMs) + QStringLiteral("</span>");
    if (!tags.subTitle.isEmpty()) {
        out += QStringLiteral("<span class=\"sub\">") + Escaped(tags.subTitle) + QStringLiteral("</span>");
    }
    out += QStringLiteral("</span></button></li>\n");
}

void AddFeedCard(QString& out, const QString& seriesId, const QString& title, const QString& base,
                 const QString& up) {
    const QString address = Escaped(base + FeedPath(seriesId));
    out += QStringLiteral("<div class=\"feed-card\"><img class=\"qr\" src=\"") + up + QrPath(seriesId) +
           QStringLiteral("\" alt=\"QR code of the feed address\" loading=\"lazy\"><div><b>") +
           Escaped(title) + QStringLiteral("</b><input readonly value=\"") + address +
           QStringLiteral("\" aria-label=\"feed address\">") + QStringLiteral("<a href=\"") + up +
           FeedPath(seriesId) + QStringLiteral("\">RSS</a></div></div>\n");
}

// A series on the shelf: its art, title, count and newest day; its list comes on asking (its own page
// without the script).
void AddSeriesCard(QString& out, const LibrarySnapshot& library, const SeriesGroup& series) {
    const auto withArt = std::find_if(series.recordings.begin(), series.recordings.end(), [&](size_t index) {
        return !library.recordings[index]->tags.artType.isEmpty();
    });
    out += QStringLiteral("<section class=\"series\" data-series=\"") + series.id +
           QStringLiteral("\"><div class=\"head\">");
    if (withArt != series.recordings.end()) {
        out += QStringLiteral("<img src=\"") + ArtPath(*library.recordings[*withArt]) +
               QStringLiteral("\" alt=\"\" loading=\"lazy\">");
    } else {
        out += QStringLiteral("<span class=\"noart\"></span>");
    }
    out += QStringLiteral("<div><h2><a class=\"open\" href=\"") + SeriesPagePath(series.id) +
           QStringLiteral("\" data-list=\"") + SeriesListPath(series.id) +
           QStringLiteral("\" aria-expanded=\"false\">") + Escaped(series.title) +
           QStringLiteral("</a> <a class=\"feed\" href=\"") + FeedPath(series.id) +
           QStringLiteral("\">feed</a></h2><p class=\"meta\">") +
           (series.recordings.size() == 1
                ? QStringLiteral("1 recording · newest %2")
                : QStringLiteral("%1 recordings · newest %2").arg(series.recordings.size()))
               .arg(DayOf(library.recordings[series.recordings.front()]->start)) +
           QStringLiteral("</p></div></div><ul class=\"list\" hidden></ul></section>\n");
}

QString PageHead(const QString& title, const QString& up) {
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
               "<meta name=\"referrer\" content=\"no-referrer\"><title>") +
           Escaped(title) + QStringLiteral("</title><link rel=\"stylesheet\" href=\"") + up +
           QStringLiteral(
               "index.css\"><link rel=\"alternate\" type=\"application/rss+xml\" title=\"Kanorive\" "
               "href=\"") +
           up + QStringLiteral("feed/all.xml\"><script src=\"") + up +
           QStringLiteral("player.js\" defer></script></head>\n<body>\n");
}

const char* const kPlayer = R"html(<section id="player" class="player">
<div class="now"><img id="now-art" alt="" hidden><div><div id="now-title">Pick a recording</div>
<div id="now-sub"></div></div></div>
<audio id="audio" controls preload="metadata"></audio>
<div class="controls">
<button type="button" data-skip="-30" title="back 30 s (Shift+←)">−30</button>
<button type="button" data-skip="-10" title="back 10 s (←)">−10</button>
<button type="button" id="play" title="play or pause (Space)">▶</button>
<button type="button" data-skip="10" title="forward 10 s (→)">+10</button>
<button type="button" data-skip="30" title="forward 30 s (Shift+→)">+30</button>
</div>
<div class="controls">
<label for="speed">Speed</label>
<input id="speed" type="range" min="0.5" max="2" step="0.05" value="1">
<output id="speed-value" for="speed">1.00×</output>
</div>
<div class="controls">
<button type="button" id="mark-a" title="A-B repeat: start (A)">A</button>
<button type="button" id="mark-b" title="A-B repeat: end (B)">B</button>
<button type="button" id="clear-ab" title="end the repeat (Esc)">A-B off</button>
<span id="ab-state"></span>
</div>
<p class="keys">Space play/pause · ←/→ 10 s · Shift+←/→ 30 s · [ ] speed · A, B repeat · Esc ends it</p>
</section>
)html";

}  // namespace

QByteArray BuildPage(const LibrarySnapshot& library, const QString& base) {
    QString out;
    out.reserve(qsizetype(8000 + std::min<size_t>(library.recordings.size(), kNewestOnPage) * 500 +
                          library.series.size() * 800));
    out += PageHead(QStringLiteral("Kanorive"), {});
    out += QStringLiteral("<header><h1>Kanorive</h1><p>");
    out += QStringLiteral("%1 recordings in %2 series")
               .arg(library.recordings.size())
               .arg(library.series.size());
    out += QStringLiteral("</p></header>\n");
    out += QString::fromUtf8(kPlayer);
    out += QStringLiteral("<main id=\"library\">\n");
    if (library.recordings.empty()) {
        out += QStringLiteral("<p class=\"empty\">No recordings yet.</p>\n");
    } else {
        out += QStringLiteral("<section class=\"newest\"><h2>Newest recordings</h2>\n<ul>\n");
        for (size_t i = 0; i < library.recordings.size() && i < kNewestOnPage; ++i) {
            AddRecording(out, *library.recordings[i], {});
        }
        out += QStringLiteral("</ul></section>\n<section class=\"shelf\"><h2>Series</h2>\n");
        for (const SeriesGroup& series : library.series) {
            AddSeriesCard(out, library, series);
        }
        out += QStringLiteral("</section>\n");
    }
    out += QStringLiteral(
        "</main>\n<section class=\"feeds\"><h2>Podcast feeds</h2>\n<p>In a podcast app, "
        "subscribe by address, or point the phone's camera at a code.</p>\n");
    AddFeedCard(out, QString::fromLatin1(kAllSeries), QStringLiteral("All recordings"), base, {});
    for (const SeriesGroup& series : library.series) {
        AddFeedCard(out, series.id, series.title, base, {});
    }
    out += QStringLiteral("</section>\n</body></html>\n");
    return out.toUtf8();
}

QByteArray BuildSeriesList(const LibrarySnapshot& library, const SeriesGroup& series) {
    QString out;
    out.reserve(qsizetype(series.recordings.size() * 500));
    for (const size_t index : series.recordings) {
        AddRecording(out, *library.recordings[index], {});
    }
    return out.toUtf8();
}

QByteArray BuildSeriesPage(const LibrarySnapshot& library, const SeriesGroup& series, const QString& base) {
    const QString up = QStringLiteral("../");
    QString out;
    out.reserve(qsizetype(8000 + series.recordings.size() * 500));
    out += PageHead(series.title + QStringLiteral(" · Kanorive"), up);
    out += QStringLiteral("<header><h1><a href=\"../\">Kanorive</a></h1><p>") + Escaped(series.title) +
           QStringLiteral(": %1 recordings").arg(series.recordings.size()) +
           QStringLiteral("</p></header>\n");
    out += QString::fromUtf8(kPlayer);
    out += QStringLiteral("<main id=\"library\">\n<section class=\"series-page\"><ul>\n");
    for (const size_t index : series.recordings) {
        AddRecording(out, *library.recordings[index], up);
    }
    out += QStringLiteral("</ul></section>\n</main>\n<section class=\"feeds\"><h2>Podcast feeds</h2>\n");
    AddFeedCard(out, series.id, series.title, base, up);
    out += QStringLiteral("</section>\n</body></html>\n");
    return out.toUtf8();
}

}  // namespace kanorive
