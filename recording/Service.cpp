#include "recording/Service.h"

#include <algorithm>
#include <functional>

#include <QRegularExpression>

#include "catalogue/Fetch.h"
#include "catalogue/MemberNames.h"
#include "core/Errors.h"
#include "core/LocalFiles.h"
#include "core/Translation.h"
#include "json/JsonIterator.h"
#include "recording/Progress.h"
#include "recording/RunOptions.h"
#include "recording/StopSignals.h"
#include "recording/UsageError.h"

namespace kanorive {
namespace {

constexpr int kMaxRetryWaitSeconds = 60;

}  // namespace

int RetryWaitSeconds(int attempt) {
    return std::min(kMaxRetryWaitSeconds, 1 << std::min(attempt, 6));
}

Catalogue::Catalogue(MachineSettings machine)
    : settings(std::move(machine)), http(MakeHttpClient(settings, StopFlag())) {}

namespace {

// Runs `attempt` (which answers why it failed, or empty on success) until it succeeds, tried again `retries`
// times with growing waits unless `final` says the failure will not pass; throws Error naming `what` and the
// last failure when every try failed.
void WithRetries(const QString& what, int retries, const std::function<QString()>& attempt,
                 const std::function<bool()>& final = {}) {
    QString failure;
    for (int tried = 0; tried <= retries && !Stopping(); ++tried) {
        if (tried > 0) {
            WaitUnlessStopped(RetryWaitSeconds(tried - 1));
        }
        failure = attempt();
        if (failure.isEmpty()) {
            return;
        }
        if (final && final()) {
            break;
        }
    }
    throw Error(Text::tr("cannot fetch %1: %2").arg(what, failure.isEmpty() ? Text::tr("stopped") : failure));
}

}  // namespace

JsonText FetchDocument(Catalogue& catalogue, const std::string& url, const QString& what, int retries) {
    JsonText text;
    WithRetries(what, retries, [&] {
        TellFetch(catalogue, QString::fromStdString(url));
        QString failure;
        try {
            if (!FetchCatalogueText(*catalogue.http, url, text,
                                    [&](const CatalogueFailure& why) { failure = why.Name(); })) {
                return failure.isEmpty() ? Text::tr("not fetched") : failure;
            }
        } catch (const EncodingError& e) {
            return e.Message();
        }
        return QString();
    });
    return text;
}

QByteArray FetchBody(Catalogue& catalogue, const std::string& url, const QString& what, int retries,
                     qint64 bodyLimit) {
    QByteArray body;
    HttpFailure failure;
    const auto isTooLarge = [&] { return bodyLimit > 0 && failure.IsTransfer("CURLE_FILESIZE_EXCEEDED"); };
    // A document the server says it does not have (4xx), or one too large, will not change on asking again.
    WithRetries(
        what, retries,
        [&] {
            TellFetch(catalogue, QString::fromStdString(url));
            body.clear();
            failure = catalogue.http->Get(
                url, [&](QByteArrayView chunk, qint64) { body.append(chunk); }, bodyLimit);
            if (isTooLarge()) {
                return Text::tr("it is larger than %1 MiB, far larger than such a document is; not read")
                    .arg(bodyLimit / (1024 * 1024));
            }
            return failure.Name();
        },
        [&] { return failure.IsClientError() || isTooLarge(); });
    return body;
}

// Tells `warn` of a record passed over, naming it by its place, its title and the document (`where`).
SkippedRecordFn WarnOfSkipped(const WarnFn& warn, const QString& where) {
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
    if (!HoldsList(text, member::kCorners.toString())) {
        throw Error(Text::tr("the catalogue has no corner list"));
    }
    JsonIterator it(text);
    return ReadCornerRecords(it, WarnOfSkipped(warn, Text::tr("the catalogue")));
}

SeriesRecord Series(Catalogue& catalogue, const CornerRef& ref, int retries, const WarnFn& warn) {
    const QString name = Text::tr("the series %1/%2").arg(ref.SiteId, ref.CornerSiteId);
    const JsonText text = FetchDocument(catalogue, SeriesUrl(catalogue.settings.apiHost, ref), name, retries);
    if (!HoldsList(text, member::kEpisodes.toString())) {
        throw Error(Text::tr("%1 has no episode list").arg(name));
    }
    JsonIterator it(text);
    SeriesRecord series = ReadSeriesRecord(it, WarnOfSkipped(warn, name));
    series.corner.siteId = ref.SiteId;
    series.corner.cornerSiteId = ref.CornerSiteId;
    return series;
}

void CheckPattern(const QString& pattern) {
    try {
        KeywordMatches(QStringLiteral("x"), pattern);
    } catch (const RegexError& e) {
        throw UsageError(Text::tr("\"%1\" is not a usable regular expression: %2").arg(pattern, e.Message()));
    }
}

bool CornerMatches(const CornerRecord& corner, KeywordMatcher& matcher, const QString& pattern) {
    return matcher.Matches(corner.title, pattern) ||
           (!corner.cornerName.isEmpty() && matcher.Matches(corner.cornerName, pattern));
}

QString PrintedTime(const LocalTime& time) {
    return time.DateHourMinute() + time.Offset();
}

QString ClosingText(const EpisodeRecord& episode) {
    return episode.closedAt ? PrintedTime(*episode.closedAt) : episode.closedAtText;
}

void WarnOnStderr(const QString& text) {
    PrintText(stderr, QStringLiteral("kanorive-rec: ") + text + u'\n');
}

void TellFetch(const Catalogue& catalogue, const QString& url) {
    if (catalogue.verbose) {
        WarnOnStderr(Text::tr("fetching %1").arg(PrintableText(url)));
    }
}

QString ShellCommandLine(const QString& program, const QStringList& arguments) {
    static const QRegularExpression kPlain(QStringLiteral("^[A-Za-z0-9_./:=,+@%-]+$"));
    QStringList words;
    for (const QString& word : QStringList{program} + arguments) {
        words << (kPlain.match(word).hasMatch()
                      ? word
                      : u'\'' + QString(word).replace(u'\'', QStringLiteral("'\\''")) + u'\'');
    }
    return PrintableText(words.join(u' '));
}
QStringList Patterns(const RunOptions& options) {
    QStringList patterns = options.patterns;
    for (const QString& pattern : patterns) {
        CheckPattern(pattern);
    }
    if (options.keywordsFile.isEmpty()) {
        return patterns;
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
        try {
            CheckPattern(lines[i]);
        } catch (const UsageError& e) {
            throw UsageError(
                QStringLiteral("%1:%2: %3").arg(options.keywordsFile).arg(i + 1).arg(e.Message()));
        }
        patterns << lines[i];
    }
    return patterns;
}

}  // namespace kanorive
