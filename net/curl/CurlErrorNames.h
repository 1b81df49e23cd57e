#pragma once

#include <curl/curl.h>

#include <string>

namespace kanorive {

// The name of a libcurl error code as its header spells it ("CURLE_COULDNT_CONNECT"); "CURLE_<number>" for a
// code this build does not know.
std::string CurlErrorName(CURLcode code);

}  // namespace kanorive
