#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "catalogue/Addresses.h"
#include "catalogue/CatalogueRecords.h"
#include "catalogue/FailureAdvice.h"
#include "catalogue/KeywordMatch.h"
#include "core/Errors.h"
#include "core/MachineSettings.h"
#include "json/JsonText.h"
#include "net/HttpClient.h"

namespace kanorive {

using WarnFn = std::function<void(const QString&)>;

// The catalogue as the recorder reaches it: the machine's settings and one HTTP client that a stop signal
// interrupts.
struct Catalogue {
    MachineSettings settings;
    std::unique_ptr<HttpClient> http;
    bool verbose = false;  // tells each address it fetches on standard error

    explicit Catalogue(MachineSettings machine);
};

// A request to the service that failed every try: the message names the failure, Advice() says in plain
// words what it means and what to do (empty when there is no such line).
class FetchError : public Error {
public:
    FetchError(const QString& message, QString advice) : Error(message), advice_(std::move(advice)) {}
    const QString& Advice() const { return advice_; }

private:
    QString advice_;
};

// The plain-words line of `error` when it is a FetchError that has one; else empty.
QString AdviceOf(const Error& error);

// The document at `url` as text, tried again `retries` times with growing waits; throws FetchError naming
// the failure, with the advice for a document of that kind, when every try failed.
JsonText FetchDocument(Catalogue& catalogue, const std::string& url, const QString& what, int retries,
                       Fetched fetched = Fetched::CataloguePage);

// The body at `url` as it came, tried again as FetchDocument tries; throws FetchError naming the failure. A
// body over a positive `bodyLimit` fails at once, and is not asked for again.
QByteArray FetchBody(Catalogue& catalogue, const std::string& url, const QString& what, int retries,
                     qint64 bodyLimit = 0, Fetched fetched = Fetched::LiveGuide);

// One request for the stream at `url` after ffmpeg failed to read it, its answer read no further than a
// playlist may be: the server's failure, which says more than ffmpeg's exit status; none when it answers.
HttpFailure AskStreamAddress(HttpClient& http, const QString& url);

// Tells `warn` of a record passed over, naming it by its place, its title and the document (`where`).
SkippedRecordFn WarnOfSkipped(const WarnFn& warn, const QString& where);

// The corners of the new arrivals, without those that cannot be read (told to `warn`). Throws Error when
// there is no list.
std::vector<CornerRecord> NewArrivals(Catalogue& catalogue, int retries, const WarnFn& warn);

// One corner's series, without the episodes that cannot be read. Throws Error when there is no list.
SeriesRecord Series(Catalogue& catalogue, const CornerRef& ref, int retries, const WarnFn& warn);

// Throws UsageError for a pattern that does not compile.
void CheckPattern(const QString& pattern);

// Whether the pattern matches the corner's title or corner name; `matcher` keeps it compiled.
bool CornerMatches(const CornerRecord& corner, KeywordMatcher& matcher, const QString& pattern);

// A time as printed: with its offset, so that it reads the same in any time zone.
QString PrintedTime(const LocalTime& time);

// When an episode leaves the catalogue, as printed.
QString ClosingText(const EpisodeRecord& episode);

// "kanorive-rec: <text>" on standard error.
void WarnOnStderr(const QString& text);

// With --verbose: "kanorive-rec: fetching <url>" on standard error.
void TellFetch(const Catalogue& catalogue, const QString& url);

// A command line as a shell would take it back: each argument quoted where it needs to be.
QString ShellCommandLine(const QString& program, const QStringList& arguments);

}  // namespace kanorive
