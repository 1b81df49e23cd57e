/*
 * Lists series of the catalogue, or the genres themselves, as lines of text or as one JSON array.
 * The take step lets through exactly one kind of listing and checks its operand before anything is
 * fetched. ListedCorners builds on that: it tries date, genre and kana in turn and treats what is
 * left as a keyword search, so it must not be reached with options that skipped those checks.
 */
#include <QJsonArray>
#include <QJsonObject>

#include "catalogue/SeriesSearch.h"
#include "commands/Commands.h"
#include "core/Translation.h"
#include "recording/Progress.h"
#include "recording/UsageError.h"

namespace kanorive {
namespace {

// The corners that the options ask for: by keyword, genre, 五十音 row or day.
std::vector<CornerRecord> ListedCorners(const RecorderOptions& options, Catalogue& catalogue) {
    const QString host = catalogue.settings.apiHost;
    // The date listing returns from here because its answer has a reader of its own; the other
    // three share ReadSeriesList below.
    if (options.onairDate.isValid()) {
        const QString what = Text::tr("the corners of %1").arg(options.onairDate.toString(Qt::ISODate));
        const JsonText text =
            FetchDocument(catalogue, CornersOnDateUrl(host, options.onairDate), what, options.retries);
        return ReadCornersOnDate(text, what, WarnOfSkipped(WarnOnStderr, what));
    }
    std::string url;
    QString what;
    if (!options.genre.isEmpty()) {
        url = SeriesByGenreUrl(host, options.genre);
        what = Text::tr("the series of the genre %1").arg(options.genre);
    } else if (!options.kana.isEmpty()) {
        // The address takes the letter of the row, not the kana as typed. It cannot be empty here,
        // since TakeSeriesOperands refuses a kana without a row.
        url = SeriesByKanaUrl(host, KanaRowLetter(options.kana));
        what = Text::tr("the series of the row %1").arg(options.kana);
    } else {
        // The keyword, trimmed and not empty once TakeSeriesOperands has run.
        url = SeriesSearchUrl(host, options.pattern);
        what = Text::tr("the series search for \"%1\"").arg(options.pattern);
    }
    return ReadSeriesList(FetchDocument(catalogue, url, what, options.retries), what,
                          WarnOfSkipped(WarnOnStderr, what));
}

// Prints the ids that --genre accepts, each with its name. An empty list is still a success and,
// with --json, still an array.
int ListGenres(const RecorderOptions& options, Catalogue& catalogue) {
    const QString what = Text::tr("the genres");
    const JsonText text =
        FetchDocument(catalogue, SeriesGenresUrl(catalogue.settings.apiHost), what, options.retries);
    QJsonArray array;
    for (const GenreRecord& genre : ReadGenreList(text, what, WarnOfSkipped(WarnOnStderr, what))) {
        if (genre.id.isEmpty()) {
            continue;  // nothing --genre could take
        }
        if (options.json) {
            array.append(QJsonObject{{QStringLiteral("id"), genre.id}, {QStringLiteral("name"), genre.name}});
        } else {
            PrintLines({genre.id, genre.name});
        }
    }
    if (options.json) {
        PrintJson(array);
    }
    return 0;
}

}  // namespace

// Unlike search, a listing that turns out empty ends with 0. Genres are handed off first, as they
// are no corners and have fields of their own.
int SeriesCommand(const RecorderOptions& options, Catalogue& catalogue) {
    if (options.genres) {
        return ListGenres(options, catalogue);
    }
    QJsonArray array;
    for (const CornerRecord& corner : ListedCorners(options, catalogue)) {
        // Both ids are tested before they are joined into a reference, so each reference printed
        // is made of well-formed parts.
        if (!IsWellFormedCatalogueId(corner.siteId) || !IsWellFormedCatalogueId(corner.cornerSiteId)) {
            continue;  // a series that cannot be opened, followed or recorded
        }
        const QString ref = CornerRefText({corner.siteId, corner.cornerSiteId});
        if (options.json) {
            array.append(QJsonObject{{QStringLiteral("corner"), ref},
                                     {QStringLiteral("site_id"), corner.siteId},
                                     {QStringLiteral("corner_id"), corner.cornerSiteId},
                                     {QStringLiteral("title"), corner.title},
                                     {QStringLiteral("station"), StationName(corner.station)},
                                     {QStringLiteral("corner_name"), corner.cornerName},
                                     {QStringLiteral("thumbnail_url"), corner.thumbnailUrl}});
        } else {
            PrintLines({ref, corner.title, StationName(corner.station), corner.cornerName});
        }
    }
    if (options.json) {
        PrintJson(array);
    }
    return 0;
}

namespace {

void TakeSeriesOperands(RecorderOptions& options, const QStringList& operands, const GivenOptions& given) {
    // Counts the kinds of listing asked for, which must come to exactly one. "--genre ID" together
    // with a keyword gives 0+1+0+0+1 = 2 and is refused, as is a bare "series" with 0. Several
    // keywords count as one here, hence the separate test of operands.size() below.
    const int listings = int(options.genres) + int(!options.genre.isEmpty()) + int(!options.kana.isEmpty()) +
                         int(options.onairDate.isValid()) + int(!operands.isEmpty());
    if (operands.size() > 1 || listings != 1 || given.recordOnly) {
        throw UsageError(
            Text::tr("Usage: kanorive-rec series KEYWORD | --genres | --genre ID | --kana KANA | "
                     "--date YYYY-MM-DD [--json]"));
    }
    // An operand of nothing but spaces has counted as a listing above; trimming shows it to be
    // empty, and it is refused before it can become a search for nothing.
    if (!operands.isEmpty()) {
        options.pattern = operands.first().trimmed();
        if (options.pattern.isEmpty()) {
            throw UsageError(Text::tr("series needs a keyword"));
        }
    }
    // Tested while the command line is read, so a kana outside the rows ends as a usage error
    // instead of a request.
    if (!options.kana.isEmpty() && KanaRowLetter(options.kana).isEmpty()) {
        throw UsageError(Text::tr("--kana takes one kana of a 五十音 row, such as あ or カ, not \"%1\"")
                             .arg(options.kana));
    }
}

}  // namespace

const Command& SeriesEntry() {
    static const Command kCommand{
        .name = QStringLiteral("series"),
        .action = {},
        .options = {QStringLiteral("--json"), QStringLiteral("--genres"), QStringLiteral("--genre"),
                    QStringLiteral("--kana"), QStringLiteral("--date"), QStringLiteral("--retries")},
        .usage =
            QStringLiteral("  kanorive-rec series KEYWORD [--json]\n"
                           "  kanorive-rec series --genres | --genre ID | --kana KANA | --date YYYY-MM-DD "
                           "[--json]\n"),
        .take = TakeSeriesOperands,
        .run = SeriesCommand,
        .runAlone = nullptr,
        .readsConfig = false,
    };
    return kCommand;
}

}  // namespace kanorive
