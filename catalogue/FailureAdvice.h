#pragma once

#include <string>

#include <QString>

#include "net/HttpFailure.h"

namespace kanorive {

// Why a catalogue document could not be had: its request failed, or the answer was not a JSON object.
struct CatalogueFailure {
    HttpFailure http;
    bool notAJsonObject = false;

    // The request's failure name, or "not a JSON object".
    QString Name() const;
};

// What a failed request asked for. The advice differs where the answer is "not there": a series the catalogue
// does not list, a guide the service does not serve, a recording no longer on offer, a station's stream
// moved.
enum class Fetched {
    CataloguePage,  // the new arrivals or another page of the catch-up catalogue
    Series,         // one corner's series document
    LiveGuide,      // a live programme guide (now on air, a day's guide, a broadcast event)
    Stream,         // a catch-up recording's stream or one of its playlists, keys or segments
    LiveStream,     // a station's live stream or one of its playlists, keys or segments
};

// One line in plain words for a failed request: what went wrong and what the user can do. Empty for a failure
// a user is not expected to meet. `host` names the server in the line.
QString FailureAdvice(const CatalogueFailure& failure, const QString& host,
                      Fetched fetched = Fetched::CataloguePage);

// The same line for a failed request to `url`, naming its host; what both programs print after the failure's
// name.
QString FailureAdviceFor(const CatalogueFailure& failure, const std::string& url, Fetched fetched);
QString FailureAdviceFor(const HttpFailure& failure, const std::string& url, Fetched fetched);

// What a stream server's 403 means: the line after it, and the catch-up recording's reason.
QString StreamsOnlyInJapan();

// The line for an answer that is not UTF-8 text.
QString UnreadableTextAdvice();

// The message for the box: the failure's name as it stands, then the plain-words line when there is one.
QString ExplainFailure(const CatalogueFailure& failure, const std::string& url,
                       Fetched fetched = Fetched::CataloguePage);

}  // namespace kanorive
