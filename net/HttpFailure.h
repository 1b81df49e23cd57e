#pragma once

#include <string>
#include <utility>

#include <QString>
#include <QStringView>

namespace kanorive {

// How the failure's name begins when the HTTP library cannot be opened; the loader's reason follows.
inline constexpr QStringView kHttpLibraryNotLoaded = u"The HTTP library could not be loaded";

// Why a GET did not bring a 2xx answer. The kind is what callers decide on; Name() is the one-word text the
// user and the logs see.
struct HttpFailure {
    enum class Kind {
        None,              // the request succeeded
        Transfer,          // libcurl gave up: curlName says why
        Status,            // the server answered with a status other than 2xx
        LibraryNotLoaded,  // the HTTP library could not be opened: reason says why
    };
    Kind kind = Kind::None;
    std::string curlName;  // libcurl's name of its error code, e.g. "CURLE_COULDNT_CONNECT"
    long status = 0;
    QString reason;

    static HttpFailure Transfer(std::string curlName) { return {Kind::Transfer, std::move(curlName), 0, {}}; }
    static HttpFailure Status(long status) { return {Kind::Status, {}, status, {}}; }
    static HttpFailure LibraryNotLoaded(QString reason) {
        return {Kind::LibraryNotLoaded, {}, 0, std::move(reason)};
    }

    explicit operator bool() const { return kind != Kind::None; }
    bool IsTransfer(const char* name) const { return kind == Kind::Transfer && curlName == name; }
    bool IsStatus(long wanted) const { return kind == Kind::Status && status == wanted; }
    // A 4xx answer: asking the same again brings the same answer.
    bool IsClientError() const { return kind == Kind::Status && status >= 400 && status <= 499; }
    // An answer that sends the request elsewhere, which the client does not follow.
    bool IsRedirection() const { return kind == Kind::Status && status >= 300 && status <= 399; }
    // Whether asking again may mend it: no answer, a cut-off transfer, a server error. Not a 4xx answer, not
    // a redirection, not a body over the limit, and not a library that cannot be loaded.
    bool MayPass() const {
        return kind == Kind::Transfer ? curlName != "CURLE_FILESIZE_EXCEEDED"
                                      : kind == Kind::Status && !IsClientError() && !IsRedirection();
    }

    // The libcurl error code's name, "HTTP <status>", or "The HTTP library could not be loaded: " and why;
    // empty for none.
    QString Name() const;
};

}  // namespace kanorive
