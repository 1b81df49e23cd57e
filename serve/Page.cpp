/*
 * Writes the library's HTML from a snapshot: the main page, a page for one series, and the bare
 * list of a series. The three share AddRecording for their items, and the two full pages also
 * share the head, the player and the feed cards. Text from tags and translations is escaped as it
 * goes in, while ids and the paths made from them go in as they are. Each builder appends to one
 * string in the order of the page and gives it back as UTF-8, so the helpers must be called in the
 * order in which their tags open and close.
 */
#include "serve/Page.h"

#include <algorithm>

#include "core/ClockText.h"
#include "core/JapanTime.h"
#include "core/Translation.h"
#include "serve/Feed.h"
#include "serve/Markup.h"

namespace kanorive {

namespace {

// Bounds the main page however large the library is; the rest is reached through the series.
constexpr size_t kNewestOnPage = 20;

// The page's words, translated with the programs' texts.
constexpr const char* kPickARecording = QT_TRANSLATE_NOOP("Kanorive", "Pick a recording");
constexpr const char* kBack30 = QT_TRANSLATE_NOOP("Kanorive", "back 30 s (Shift+←)");
constexpr const char* kBack10 = QT_TRANSLATE_NOOP("Kanorive", "back 10 s (←)");
constexpr const char* kPlayOrPause = QT_TRANSLATE_NOOP("Kanorive", "play or pause (Space)");
constexpr const char* kForward10 = QT_TRANSLATE_NOOP("Kanorive", "forward 10 s (→)");
constexpr const char* kForward30 = QT_TRANSLATE_NOOP("Kanorive", "forward 30 s (Shift+→)");
constexpr const char* kSpeed = QT_TRANSLATE_NOOP("Kanorive", "Speed");
constexpr const char* kRepeatStart = QT_TRANSLATE_NOOP("Kanorive", "A-B repeat: start (A)");
constexpr const char* kRepeatEnd = QT_TRANSLATE_NOOP("Kanorive", "A-B repeat: end (B)");
constexpr const char* kRepeatOff = QT_TRANSLATE_NOOP("Kanorive", "end the repeat (Esc)");
constexpr const char* kRepeatOffButton = QT_TRANSLATE_NOOP("Kanorive", "A-B off");
constexpr const char* kKeys = QT_TRANSLATE_NOOP(
    "Kanorive", "Space play/pause · ←/→ 10 s · Shift+←/→ 30 s · [ ] speed · A, B repeat · Esc ends it");
// The numbers are filled in by position, recordings first and then series, so a translation may
// swap them but must keep both marks.
constexpr const char* kRecordingsInSeries = QT_TRANSLATE_NOOP("Kanorive", "%1 recordings in %2 series");
constexpr const char* kNewestRecordings = QT_TRANSLATE_NOOP("Kanorive", "Newest recordings");
constexpr const char* kSeriesHeading = QT_TRANSLATE_NOOP("Kanorive", "Series");
// The count of one has a text of its own, in which %1 is the day; in the text below, %1 is the
// count and %2 the day.
constexpr const char* kOneRecordingNewest = QT_TRANSLATE_NOOP("Kanorive", "1 recording · newest %1");
constexpr const char* kRecordingsNewest = QT_TRANSLATE_NOOP("Kanorive", "%1 recordings · newest %2");
constexpr const char* kFeed = QT_TRANSLATE_NOOP("Kanorive", "feed");
constexpr const char* kNoRecordings = QT_TRANSLATE_NOOP("Kanorive", "No recordings yet.");
constexpr const char* kPodcastFeeds = QT_TRANSLATE_NOOP("Kanorive", "Podcast feeds");
constexpr const char* kSubscribe = QT_TRANSLATE_NOOP(
    "Kanorive", "In a podcast app, subscribe by address, or point the phone's camera at a code.");
constexpr const char* kSubscribeByAddress =
    QT_TRANSLATE_NOOP("Kanorive", "In a podcast app, subscribe by address.");
// Both marks are filled with code elements, after the text itself has been escaped.
constexpr const char* kThisComputerOnly = QT_TRANSLATE_NOOP(
    "Kanorive",
    "This address serves this computer only: a phone cannot reach it, so the page shows no QR codes. To "
    "serve the phones of the home network, start the server with %1, or for the unit type %2 and add:");
constexpr const char* kAllRecordings = QT_TRANSLATE_NOOP("Kanorive", "The newest recordings");
constexpr const char* kQrCode = QT_TRANSLATE_NOOP("Kanorive", "QR code of the feed address");
constexpr const char* kFeedAddress = QT_TRANSLATE_NOOP("Kanorive", "feed address");
constexpr const char* kSeriesRecordings = QT_TRANSLATE_NOOP("Kanorive", "%1: %2 recordings");

// An invalid start gives an empty text, so a recording without a known time shows no day instead
// of a wrong one.
QString DayOf(const QDateTime& start) {
    if (!start.isValid()) {
        return {};
    }
    return start.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" (") +
           JapaneseWeekday(start.date()) + u')';
}

// Addresses in the page are relative to `up`: empty for the site's own, "../" for a page a folder below it.
void AddRecording(QString& out, const Recording& recording, const QString& up) {
    const RecordingTags& tags = recording.tags;
    // The ids are hex digits from AddressId and need no escaping. The data attributes carry the
    // addresses for the script, relative to the page just as the image's is.
    out += QStringLiteral("<li class=\"rec\" data-id=\"") + recording.id +
           QStringLiteral("\" data-series=\"") + recording.seriesId + QStringLiteral("\" data-src=\"") + up +
           AudioPath(recording) + u'"';
    // An empty art type means that the file holds no picture, so neither the attribute nor the
    // image is written, and no request is made for one.
    if (!tags.artType.isEmpty()) {
        out += QStringLiteral(" data-art=\"") + up + ArtPath(recording) + u'"';
    }
    out += QStringLiteral("><button type=\"button\" class=\"pick\">");
    if (!tags.artType.isEmpty()) {
        out += QStringLiteral("<img src=\"") + up + ArtPath(recording) +
               QStringLiteral("\" alt=\"\" loading=\"lazy\">");
    } else {
        // An empty element takes the picture's place, so each item has the same parts.
        out += QStringLiteral("<span class=\"noart\"></span>");
    }
    // The length is cut to whole seconds: 1799999 ms is shown as 1799 seconds.
    out += QStringLiteral("<span class=\"text\"><span class=\"title\">") + Escaped(tags.title) +
           QStringLiteral("</span><span class=\"meta\">") + DayOf(recording.start) + QStringLiteral(" · ") +
           ClockText(tags.durationMs / 1000) + QStringLiteral("</span>");
    if (!tags.subTitle.isEmpty()) {
        out += QStringLiteral("<span class=\"sub\">") + Escaped(tags.subTitle) + QStringLiteral("</span>");
    }
    // Escaped keeps line feeds, so the pieces stay on lines of their own in the markup; whether
    // they show so is up to the style sheet.
    if (!tags.tracklist.isEmpty()) {  // the music played, a piece a line
        out += QStringLiteral("<span class=\"tracklist\">") + Escaped(tags.tracklist) +
               QStringLiteral("</span>");
    }
    out += QStringLiteral("</span></button></li>\n");
}

// A text of the page in its language, escaped.
QString Say(const PageSettings& settings, const char* text) {
    // Escaping comes before any arg call of the caller. The marks pass through unchanged, and what
    // is put in for them is not escaped here, so it must be markup already or need no escaping.
    return Escaped(TranslatedInto(settings.language, text));
}

// A feed's address to copy, and its QR code where a phone can use it.
void AddFeedCard(QString& out, const QString& seriesId, const QString& title, const QString& base,
                 const QString& up, const PageSettings& settings) {
    // The address to copy is a full one, as it is used outside the page; the RSS link below stays
    // relative to the page.
    const QString address = Escaped(base + FeedPath(seriesId));
    out += QStringLiteral("<div class=\"feed-card\">");
    // On loopback the code would lead a phone to itself, so it is left out.
    if (!settings.loopback) {
        out += QStringLiteral("<img class=\"qr\" src=\"") + up + QrPath(seriesId) +
               QStringLiteral("\" alt=\"") + Say(settings, kQrCode) + QStringLiteral("\" loading=\"lazy\">");
    }
    out += QStringLiteral("<div><b>") + Escaped(title) + QStringLiteral("</b><input readonly value=\"") +
           address + QStringLiteral("\" aria-label=\"") + Say(settings, kFeedAddress) +
           QStringLiteral("\"><a href=\"") + up + FeedPath(seriesId) +
           QStringLiteral("\">RSS</a></div></div>\n");
}

// How to subscribe: by address and code, or on loopback by address alone, with how to serve the phones.
void AddFeedsHeading(QString& out, const PageSettings& settings) {
    // The section is left open for the feed cards: each caller adds its cards and then closes it.
    out += QStringLiteral("<section class=\"feeds\"><h2>") + Say(settings, kPodcastFeeds) +
           QStringLiteral("</h2>\n");
    if (!settings.loopback) {
        out += QStringLiteral("<p>") + Say(settings, kSubscribe) + QStringLiteral("</p>\n");
        return;
    }
    // Say escapes the sentence first and the code elements are put in afterwards, or their tags
    // would show as text. Both go in with a single arg call.
    out += QStringLiteral("<p>") + Say(settings, kSubscribeByAddress) +
           QStringLiteral("</p>\n<p class=\"loopback\">") +
           Say(settings, kThisComputerOnly)
               .arg(QStringLiteral("<code>kanorive-rec serve --listen 0.0.0.0:8123</code>"),
                    QStringLiteral("<code>systemctl --user edit kanorive-serve</code>")) +
           QStringLiteral(
               "</p>\n<pre>[Service]\nExecStart=\nExecStart=kanorive-rec serve --listen 0.0.0.0:8123 "
               "--output-dir %h/Music/Kanorive</pre>\n");
}

// A series on the shelf: its art, title, count and newest day; its list comes on asking (its own page
// without the script).
void AddSeriesCard(QString& out, const LibrarySnapshot& library, const SeriesGroup& series,
                   const PageSettings& settings) {
    // The indices run newest first, so this finds the newest recording that has a picture, which
    // need not be the newest of all.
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
    // front() needs a series with at least one recording. Library::Build keeps to that, as it
    // makes a group only when it has a recording to put in it.
    const QString newest = DayOf(library.recordings[series.recordings.front()]->start);
    // The link leads to the series' own page, while data-list names the bare list that belongs in
    // the empty, hidden list at the end of the card. The addresses have no prefix, so this card
    // fits only a page at the site's own level.
    out += QStringLiteral("<div><h2><a class=\"open\" href=\"") + SeriesPagePath(series.id) +
           QStringLiteral("\" data-list=\"") + SeriesListPath(series.id) +
           QStringLiteral("\" aria-expanded=\"false\">") + Escaped(series.title) +
           QStringLiteral("</a> <a class=\"feed\" href=\"") + FeedPath(series.id) + QStringLiteral("\">") +
           Say(settings, kFeed) + QStringLiteral("</a></h2><p class=\"meta\">") +
           (series.recordings.size() == 1
                ? Say(settings, kOneRecordingNewest).arg(newest)
                : Say(settings, kRecordingsNewest).arg(series.recordings.size()).arg(newest)) +
           QStringLiteral("</p></div></div><ul class=\"list\" hidden></ul></section>\n");
}

// Takes the title unescaped and escapes it itself. Every address in the head is given the prefix,
// or a page one folder down would look for the style, script and feed in the wrong place. The body
// is left open for the caller to close.
QString PageHead(const QString& title, const QString& up, const PageSettings& settings) {
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"") + settings.language +
           QStringLiteral(
               "\"><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
               "<meta name=\"referrer\" content=\"no-referrer\"><title>") +
           Escaped(title) + QStringLiteral("</title><link rel=\"stylesheet\" href=\"") + up +
           QStringLiteral(
               "index.css\"><link rel=\"alternate\" type=\"application/rss+xml\" title=\"Kanorive\" "
               "href=\"") +
           up + QStringLiteral("feed/all.xml\"><script src=\"") + up +
           QStringLiteral("player.js\" defer></script></head>\n<body>\n");
}

// The title must come escaped already. It is joined on after the arg call, so a percent sign in it
// is not taken for a mark.
QString SkipButton(int seconds, const QString& title) {
    return QStringLiteral("<button type=\"button\" data-skip=\"%1\" title=\"").arg(seconds) + title +
           QStringLiteral("\">") +
           (seconds < 0 ? QStringLiteral("−%1").arg(-seconds) : QStringLiteral("+%1").arg(seconds)) +
           QStringLiteral("</button>\n");
}

// Writes the same player for both full pages, with nothing chosen yet. The element ids are what
// the script and the labels can hold on to, so a change here must be matched wherever they are
// used.
QString Player(const PageSettings& settings) {
    // All texts go through Say and so arrive escaped, as SkipButton and the title attributes need
    // them.
    const auto say = [&](const char* text) { return Say(settings, text); };
    return QStringLiteral(
               "<section id=\"player\" class=\"player\">\n<div class=\"now\"><img id=\"now-art\" alt=\"\" "
               "hidden><div><div id=\"now-title\">") +
           say(kPickARecording) +
           QStringLiteral(
               "</div>\n<div id=\"now-sub\"></div></div></div>\n<audio id=\"audio\" controls "
               "preload=\"metadata\"></audio>\n<div class=\"controls\">\n") +
           SkipButton(-30, say(kBack30)) + SkipButton(-10, say(kBack10)) +
           QStringLiteral("<button type=\"button\" id=\"play\" title=\"") + say(kPlayOrPause) +
           QStringLiteral("\">▶</button>\n") + SkipButton(10, say(kForward10)) +
           SkipButton(30, say(kForward30)) +
           QStringLiteral("</div>\n<div class=\"controls\">\n<label for=\"speed\">") + say(kSpeed) +
           QStringLiteral(
               "</label>\n<input id=\"speed\" type=\"range\" min=\"0.5\" max=\"2\" step=\"0.05\" "
               "value=\"1\">\n<output id=\"speed-value\" for=\"speed\">1.00×</output>\n</div>\n"
               "<div class=\"controls\">\n<button type=\"button\" id=\"mark-a\" title=\"") +
           say(kRepeatStart) +
           QStringLiteral("\">A</button>\n<button type=\"button\" id=\"mark-b\" title=\"") + say(kRepeatEnd) +
           QStringLiteral("\">B</button>\n<button type=\"button\" id=\"clear-ab\" title=\"") +
           say(kRepeatOff) + QStringLiteral("\">") + say(kRepeatOffButton) +
           QStringLiteral("</button>\n<span id=\"ab-state\"></span>\n</div>\n<p class=\"keys\">") +
           say(kKeys) + QStringLiteral("</p>\n</section>\n");
}

}  // namespace

QByteArray BuildPage(const LibrarySnapshot& library, const QString& base, const PageSettings& settings) {
    QString out;
    // A rough guess to spare the string from growing again and again, not a limit: 50 recordings
    // in 10 series reserve 8000 + 20 × 500 + 10 × 800 = 26000 characters.
    out.reserve(qsizetype(8000 + std::min<size_t>(library.recordings.size(), kNewestOnPage) * 500 +
                          library.series.size() * 800));
    out += PageHead(QStringLiteral("Kanorive"), {}, settings);
    // Shows the totals of the whole library, not of the few recordings listed below.
    out += QStringLiteral("<header><h1>Kanorive</h1><p>") +
           Say(settings, kRecordingsInSeries).arg(library.recordings.size()).arg(library.series.size()) +
           QStringLiteral("</p></header>\n") + Player(settings) + QStringLiteral("<main id=\"library\">\n");
    // Without recordings both lists are left out, but the feeds part still follows, so one can
    // subscribe before the first recording.
    if (library.recordings.empty()) {
        out +=
            QStringLiteral("<p class=\"empty\">") + Say(settings, kNoRecordings) + QStringLiteral("</p>\n");
    } else {
        out += QStringLiteral("<section class=\"newest\"><h2>") + Say(settings, kNewestRecordings) +
               QStringLiteral("</h2>\n<ul>\n");
        for (size_t i = 0; i < library.recordings.size() && i < kNewestOnPage; ++i) {
            AddRecording(out, *library.recordings[i], {});
        }
        out += QStringLiteral("</ul></section>\n<section class=\"shelf\"><h2>") +
               Say(settings, kSeriesHeading) + QStringLiteral("</h2>\n");
        // The snapshot's order is kept, so the series with the newest recording stands first.
        for (const SeriesGroup& series : library.series) {
            AddSeriesCard(out, library, series, settings);
        }
        out += QStringLiteral("</section>\n");
    }
    out += QStringLiteral("</main>\n");
    AddFeedsHeading(out, settings);
    // kAllSeries takes the place of a series id for the feed over all series. The title comes from
    // TranslatedInto and not from Say, because AddFeedCard escapes it and a second escaping would
    // show.
    AddFeedCard(out, QString::fromLatin1(kAllSeries), TranslatedInto(settings.language, kAllRecordings), base,
                {}, settings);
    for (const SeriesGroup& series : library.series) {
        AddFeedCard(out, series.id, series.title, base, {}, settings);
    }
    // The first tag closes the section that AddFeedsHeading opened.
    out += QStringLiteral("</section>\n</body></html>\n");
    return out.toUtf8();
}

// Gives list items alone, without a list or page around them, to be put into a series' card. The
// prefix is empty because the addresses are then resolved against the main page.
QByteArray BuildSeriesList(const LibrarySnapshot& library, const SeriesGroup& series) {
    QString out;
    out.reserve(qsizetype(series.recordings.size() * 500));
    for (const size_t index : series.recordings) {
        AddRecording(out, *library.recordings[index], {});
    }
    return out.toUtf8();
}

// Holds the whole series at once, with no bound like the main page's, and needs no script to show
// the list.
QByteArray BuildSeriesPage(const LibrarySnapshot& library, const SeriesGroup& series, const QString& base,
                           const PageSettings& settings) {
    // This page lies one folder below the site's own, so each helper that writes a relative
    // address is given this prefix.
    const QString up = QStringLiteral("../");
    QString out;
    out.reserve(qsizetype(8000 + series.recordings.size() * 500));
    out += PageHead(series.title + QStringLiteral(" · Kanorive"), up, settings);
    out += QStringLiteral("<header><h1><a href=\"../\">Kanorive</a></h1><p>") +
           TranslatedInto(settings.language, kSeriesRecordings)
               .arg(Escaped(series.title))
               .arg(series.recordings.size()) +
           QStringLiteral("</p></header>\n") + Player(settings);
    out += QStringLiteral("<main id=\"library\">\n<section class=\"series-page\"><ul>\n");
    for (const size_t index : series.recordings) {
        AddRecording(out, *library.recordings[index], up);
    }
    out += QStringLiteral("</ul></section>\n</main>\n");
    AddFeedsHeading(out, settings);
    // Only this series' feed gets a card here; the others are on the main page, which the heading
    // links to.
    AddFeedCard(out, series.id, series.title, base, up, settings);
    out += QStringLiteral("</section>\n</body></html>\n");
    return out.toUtf8();
}

}  // namespace kanorive
