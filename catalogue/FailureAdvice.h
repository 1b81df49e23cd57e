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

// One line in plain words for a failed catalogue request: what went wrong and what the user can do. Empty for
// a failure a user is not expected to meet. `host` names the server in the line.
QString FailureAdvice(const CatalogueFailure& failure, const QString& host);

// The line for an answer that is not UTF-8 text.
QString UnreadableTextAdvice();

// The message for the box: the failure's name as it stands, then the plain-words line when there is one.
QString ExplainFailure(const CatalogueFailure& failure, const std::string& url);

}  // namespace kanorive
