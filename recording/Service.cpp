/*
 * Fetches the service's documents over HTTP, turns them into corner and series records, and
 * gathers the patterns a run matches corners with. FetchDocument and FetchBody share one retry
 * loop, WithRetries, which ends in a FetchError whose advice AdviceOf can take out again.
 * NewArrivals and Series fetch a document, check that it holds its list and only then read the
 * records, with a warning for a record skipped. Both fetches use the client held by Catalogue,
 * which is built with the stop flag.
 */
#include "recording/Service.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include <QRegularExpression>

#include "catalogue/Fetch.h"
#include "catalogue/MemberNames.h"
#include "core/Errors.h"
#include "core/Failure.h"
#include "core/LocalFiles.h"
#include "core/Retry.h"
#include "core/Translation.h"
#include "hls/Variant.h"
#include "json/JsonIterator.h"
#include "recording/Progress.h"
#include "recording/RunOptions.h"
#include "recording/StopSignals.h"
#include "recording/UsageError.h"

namespace kanorive {

// Each chunk is dropped, since only the outcome counts; the size limit ends the transfer even when
// the address serves an endless stream.
HttpFailure AskStreamAddress(HttpClient& http, const QString& url) {
    const HttpFailure failure = http.Get(
        url.toStdString(), [](QByteArrayView, qint64) {}, kMaxPlaylistBytes);
    // A body longer than a playlist is still an answer: the server serves the address.
    return failure.IsTransfer("CURLE_FILESIZE_EXCEEDED") ? HttpFailure() : failure;
}

// The cast is made on a pointer, so an error of another type gives null and an empty line instead
// of throwing.
QString AdviceOf(const Error& error) {
    const auto* fetch = dynamic_cast<const FetchError*>(&error);
    return fetch == nullptr ? QString() : fetch->Advice();
}

// The client is built from the member, as `machine` has been moved from by then; this needs
// `settings` declared before `http`.
Catalogue::Catalogue(MachineSettings machine)
    : settings(std::move(machine)), http(MakeHttpClient(settings, StopFlag())) {}

namespace {

// Runs `attempt` until it succeeds, tried again `retries` times with growing waits while its failure may
// pass; throws FetchError naming `what` and the last failure, with `advice`'s plain-words line for it, when
// every try failed.
void WithRetries(const QString& what, int retries, const std::function<Failure()>& attempt,
                 const std::function<QString()>& advice) {
    // An empty failure does not prove success, because a stop can also end the retrying without
    // one. This flag tells the two apart.
    bool succeeded = false;
    const Failure failure = RetryingUntilStopped(retries, [&] {
        Failure tried = attempt();
        succeeded = !tried;
        return tried;
    });
    if (!succeeded) {
        // The advice is asked for only after a real failure, since it is worked out from what the
        // last attempt left behind.
        throw FetchError(
            Text::tr("cannot fetch %1: %2").arg(what, failure ? failure.Reason() : Text::tr("stopped")),
            failure ? advice() : QString());
    }
}

}  // namespace

JsonText FetchDocument(Catalogue& catalogue, const std::string& url, const QString& what, int retries,
                       Fetched fetched) {
    JsonText text;
    CatalogueFailure last;
    WithRetries(
        what, retries,
        [&] {
            TellFetch(catalogue, QString::fromStdString(url));
            // Cleared on each try, so that the advice describes the last failure and not one left
            // from an earlier try.
            last = {};
            QString failure;
            try {
                if (!FetchCatalogueText(*catalogue.http, url, text, [&](const CatalogueFailure& why) {
                        last = why;
                        failure = why.Name();
                    })) {
                    // The fallback text serves a fetch that fails without having named a reason
                    // through the callback.
                    return Failure::Passing(failure.isEmpty() ? Text::tr("not fetched") : failure);
                }
            } catch (const EncodingError& e) {
                return Failure::Passing(e.Message());  // its message ends with its advice
            }
            return Failure();
        },
        [&] { return FailureAdviceFor(last, url, fetched); });
    return text;
}

QByteArray FetchBody(Catalogue& catalogue, const std::string& url, const QString& what, int retries,
                     qint64 bodyLimit, Fetched fetched) {
    QByteArray body;
    HttpFailure failure;
    // Both the attempt and the advice ask this, so it reads the failure of the latest try. Without
    // a positive limit the answer is always false.
    const auto isTooLarge = [&] { return bodyLimit > 0 && failure.IsTransfer("CURLE_FILESIZE_EXCEEDED"); };
    // A document the server says it does not have (4xx), or one too large, will not change on asking again.
    WithRetries(
        what, retries,
        [&] {
            TellFetch(catalogue, QString::fromStdString(url));
            // A try that broke off may have left part of the body; without this the next try would
            // append to it.
            body.clear();
            failure = catalogue.http->Get(
                url, [&](QByteArrayView chunk, qint64) { body.append(chunk); }, bodyLimit);
            if (isTooLarge()) {
                // A lasting failure ends the retrying at once. The message gives the limit in
                // whole MiB: 8388608 bytes print as 8.
                return Failure::Lasting(
                    Text::tr("it is larger than %1 MiB, far larger than such a document is; not read")
                        .arg(bodyLimit / (1024 * 1024)));
            }
            // The flag says whether another try may help: a 404 gives false and ends the retrying,
            // a 503 gives true.
            return Failure::Of(failure.Name(), !failure.IsClientError());
        },
        [&] { return isTooLarge() ? QString() : FailureAdviceFor(failure, url, fetched); });
    return body;
}

// Tells `warn` of a record passed over, naming it by its place, its title and the document (`where`).
SkippedRecordFn WarnOfSkipped(const WarnFn& warn, const QString& where) {
    // Captured by value, because the returned function may be called after the references passed
    // in are gone. The four texts go in with a single arg call, so a title holding "%3" is not
    // taken for a placeholder.
    return [warn, where](const QString& place, const QString& title, const QString& why) {
        warn(Text::tr("%1%2 of %3 is passed over: %4")
                 .arg(place,
                      title.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(PrintableText(title)),
                      where, PrintableText(why)));
    };
}

std::vector<CornerRecord> NewArrivals(Catalogue& catalogue, int retries, const WarnFn& warn) {
    const JsonText text = FetchDocument(catalogue, NewArrivalsUrl(catalogue.settings.apiHost),
                                        Text::tr("the new arrivals"), retries);
    // This runs after the retrying is over, so a missing list is not fetched again, and the plain
    // Error has no advice.
    if (!HoldsList(text, member::kCorners.toString())) {
        throw Error(Text::tr("the catalogue has no corner list"));
    }
    JsonIterator it(text);
    return ReadCornerRecords(it, WarnOfSkipped(warn, Text::tr("the catalogue")));
}

SeriesRecord Series(Catalogue& catalogue, const CornerRef& ref, int retries, const WarnFn& warn) {
    const QString name = Text::tr("the series %1/%2").arg(ref.SiteId, ref.CornerSiteId);
    const JsonText text =
        FetchDocument(catalogue, SeriesUrl(catalogue.settings.apiHost, ref), name, retries, Fetched::Series);
    if (!HoldsList(text, member::kEpisodes.toString())) {
        throw Error(Text::tr("%1 has no episode list").arg(name));
    }
    JsonIterator it(text);
    SeriesRecord series = ReadSeriesRecord(it, WarnOfSkipped(warn, name));
    // The ids come from the request, so the record carries those it was asked for by, whatever the
    // document gave.
    series.corner.siteId = ref.SiteId;
    series.corner.cornerSiteId = ref.CornerSiteId;
    return series;
}

void CheckPattern(const QString& pattern) {
    try {
        // The result is ignored and the text "x" is arbitrary; only the exception thrown for a bad
        // pattern matters.
        KeywordMatches(QStringLiteral("x"), pattern);
    } catch (const RegexError& e) {
        throw UsageError(Text::tr("\"%1\" is not a usable regular expression: %2").arg(pattern, e.Message()));
    }
}

// An empty corner name is not tried, or a pattern such as "^$" would match each corner that has
// none.
bool CornerMatches(const CornerRecord& corner, KeywordMatcher& matcher, const QString& pattern) {
    return matcher.Matches(corner.title, pattern) ||
           (!corner.cornerName.isEmpty() && matcher.Matches(corner.cornerName, pattern));
}

QString PrintedTime(const LocalTime& time) {
    return time.DateHourMinute() + time.Offset();
}

// Falls back to the text form when the closing time is not available as a time.
QString ClosingText(const EpisodeRecord& episode) {
    return episode.closedAt ? PrintedTime(*episode.closedAt) : episode.closedAtText;
}

void WarnOnStderr(const QString& text) {
    PrintText(stderr, QStringLiteral("kanorive-rec: ") + text + u'\n');
}

// Called inside each attempt, so an address tried three times is told three times.
void TellFetch(const Catalogue& catalogue, const QString& url) {
    if (catalogue.verbose) {
        WarnOnStderr(Text::tr("fetching %1").arg(PrintableText(url)));
    }
}

QString ShellCommandLine(const QString& program, const QStringList& arguments) {
    static const QRegularExpression kPlain(QStringLiteral("^[A-Za-z0-9_./:=,+@%-]+$"));
    QStringList words;
    for (const QString& word : QStringList{program} + arguments) {
        // A quote inside a word closes the quoting, adds an escaped quote and opens it again: it's
        // becomes 'it'\''s'. An empty word fails the pattern's "+" and so comes out as '', which
        // keeps its place among the arguments.
        words << (kPlain.match(word).hasMatch()
                      ? word
                      : u'\'' + QString(word).replace(u'\'', QStringLiteral("'\\''")) + u'\'');
    }
    return PrintableText(words.join(u' '));
}
// Command line patterns come first, then those of the file, in the order given and with duplicates
// kept. The first unusable one ends the run through UsageError.
std::vector<Keyword> Keywords(const RunOptions& options) {
    std::vector<Keyword> keywords;
    for (const QString& pattern : options.patterns) {
        CheckPattern(pattern);
        keywords.push_back({pattern, QString()});
    }
    if (options.keywordsFile.isEmpty()) {
        return keywords;
    }
    QStringList lines;
    try {
        lines = ReadKeywordFile(options.keywordsFile);
    } catch (const Error& e) {
        throw UsageError(Text::tr("Cannot use the keywords file: %1").arg(e.Message()));
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty()) {
            continue;
        }
        const QString origin = QStringLiteral("%1:%2").arg(options.keywordsFile).arg(i + 1);
        try {
            CheckPattern(lines[i]);
        } catch (const UsageError& e) {
            throw UsageError(origin + QStringLiteral(": ") + e.Message());
        }
        keywords.push_back({lines[i], origin});
    }
    return keywords;
}

// Checks the patterns and reads the keywords file anew on each call, and throws as Keywords does.
QStringList Patterns(const RunOptions& options) {
    QStringList patterns;
    for (const Keyword& keyword : Keywords(options)) {
        patterns << keyword.pattern;
    }
    return patterns;
}

// The two vectors are paired by index, so `matched` must keep the order of `keywords`. A keyword
// beyond the end of `matched` gets no warning.
void WarnOfUnmatched(const std::vector<Keyword>& keywords, const std::vector<bool>& matched) {
    for (size_t i = 0; i < keywords.size() && i < matched.size(); ++i) {
        if (!matched[i]) {
            const QString text =
                Text::tr("no corner of the catalogue matches \"%1\"").arg(PrintableText(keywords[i].pattern));
            WarnOnStderr(keywords[i].origin.isEmpty() ? text
                                                      : keywords[i].origin + QStringLiteral(": ") + text);
        }
    }
}

}  // namespace kanorive
