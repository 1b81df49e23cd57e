#pragma once

#include <string>

#include <QString>

namespace kanorive {

// One line in plain words for a failed catalogue request: what went wrong and what the user can do. Empty for
// a failure a user is not expected to meet. `host` names the server in the line.
QString FailureAdvice(const QString& failure, const QString& host);

// The message for the box: the failure's name as it stands, then the plain-words line when there is one.
QString ExplainFailure(const QString& failure, const std::string& url);

}  // namespace kanorive
