/*
 * Runs a regular expression over the catalogue's new arrivals and prints each corner that matches,
 * as a line of fields or as an element of one JSON array. The entry at the end ties this to the
 * command line: its take step must run first, since it puts the single operand into the pattern
 * that the search then reads.
 */
#include <QJsonArray>
#include <QJsonObject>

#include "catalogue/Addresses.h"
#include "catalogue/ContentsId.h"
#include "commands/Commands.h"
#include "core/Errors.h"
#include "core/Translation.h"
#include "recording/Progress.h"
#include "recording/RunOptions.h"
#include "recording/UsageError.h"

namespace kanorive {
namespace {

// A startedAt of "2024-05-01T21:00:00+09:00" gives "2024-05-01". One that does not parse, or has
// no hyphen after a four-digit year, falls back to the catalogue's onairDate.
QString LastBroadcast(const CornerRecord& corner) {
    try {
        // Called only for the exception it throws on a text that is no instant; the value is
        // dropped.
        IsoInstantMilliseconds(corner.startedAt);
        if (corner.startedAt.size() >= 10 && corner.startedAt.at(4) == u'-') {
            return corner.startedAt.left(10);  // the extended form starts with the date in its own offset
        }
    } catch (const DateTimeError&) {
    }
    return corner.onairDate;
}

}  // namespace

int SearchCommand(const RecorderOptions& options, Catalogue& catalogue) {
    CheckPattern(options.pattern);
    QJsonArray array;
    KeywordMatcher matcher;
    bool anyMatched = false;
    for (const CornerRecord& corner : NewArrivals(catalogue, options.retries, WarnOnStderr)) {
        if (!CornerMatches(corner, matcher, options.pattern)) {
            continue;
        }
        anyMatched = true;
        if (options.json) {
            array.append(QJsonObject{{QStringLiteral("title"), corner.title},
                                     {QStringLiteral("corner_name"), corner.cornerName},
                                     {QStringLiteral("site_id"), corner.siteId},
                                     {QStringLiteral("corner_id"), corner.cornerSiteId},
                                     {QStringLiteral("last_broadcast"), LastBroadcast(corner)},
                                     {QStringLiteral("station"), StationName(corner.station)},
                                     {QStringLiteral("thumbnail_url"), corner.thumbnailUrl}});
        } else {
            PrintLines({corner.title, corner.cornerName,
                        CornerRefText(CornerRef{corner.siteId, corner.cornerSiteId}), LastBroadcast(corner)});
        }
    }
    if (options.json) {
        // Printed after the loop and without a match too, so a reader of --json gets an empty
        // array instead of no output.
        PrintJson(array);
    }
    // The two lists run in parallel: one keyword, and one flag saying whether it matched.
    WarnOfUnmatched({{options.pattern, QString()}}, {anyMatched});
    // As with grep, the exit code tells a script whether anything matched.
    return anyMatched ? 0 : 1;
}

namespace {

void TakeSearchOperands(RecorderOptions& options, const QStringList& operands, const GivenOptions& given) {
    if (operands.size() != 1 || given.recordOnly) {
        throw UsageError(Text::tr("Usage: kanorive-rec search REGEX [--json]"));
    }
    options.pattern = operands.first();
}

}  // namespace

const Command& SearchEntry() {
    static const Command kCommand{
        .name = QStringLiteral("search"),
        .action = {},
        .options = {QStringLiteral("--json"), QStringLiteral("--retries")},
        .usage = QStringLiteral("  kanorive-rec search REGEX [--json]\n"),
        .take = TakeSearchOperands,
        .run = SearchCommand,
        .runAlone = nullptr,
        .readsConfig = false,
    };
    return kCommand;
}

}  // namespace kanorive
