#pragma once

#include <functional>
#include <string>

#include "catalogue/FailureAdvice.h"
#include "json/JsonText.h"
#include "net/HttpClient.h"

namespace kanorive {

using CatalogueFailureFn = std::function<void(const CatalogueFailure&)>;

// One GET whose body becomes the caller's text: checked as strict UTF-8, leading byte-order mark skipped,
// every CR and LF removed. On a failed request tells onFailure why, answers false and leaves target as it
// was; a 2xx answer whose text does not start with "{" after blanks (an error page, an empty body) is such a
// failure, "not a JSON object". Throws EncodingError, target untouched, when the body is not UTF-8; its
// message ends with the plain-words line.
bool FetchCatalogueText(HttpClient& http, const std::string& url, JsonText& target,
                        const CatalogueFailureFn& onFailure);

}  // namespace kanorive
