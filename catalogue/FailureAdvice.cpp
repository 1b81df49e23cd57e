#include "catalogue/FailureAdvice.h"

#include <QUrl>

#include "net/HttpLibrary.h"

namespace kanorive {

QString FailureAdvice(const QString& failure, const QString& host) {
    const QString server = host.isEmpty() ? QStringLiteral("The server") : host;
    if (failure == u"CURLE_COULDNT_RESOLVE_HOST") {
        return QStringLiteral("The host %1 could not be found. Check the network connection.").arg(server);
    }
    if (failure == u"CURLE_COULDNT_CONNECT") {
        return QStringLiteral("%1 could not be reached. Check the network connection, or try again later.")
            .arg(server);
    }
    if (failure == u"CURLE_PEER_FAILED_VERIFICATION" || failure == u"CURLE_SSL_CACERT_BADFILE" ||
        failure == u"CURLE_SSL_CERTPROBLEM") {
        return QStringLiteral(
                   "The certificate of %1 is not trusted. Check the computer's date and its "
                   "certificate store (or KANORIVE_CA_FILE).")
            .arg(server);
    }
    if (failure == u"CURLE_SSL_CONNECT_ERROR") {
        return QStringLiteral("A secure connection to %1 could not be made. Try again later.").arg(server);
    }
    if (failure == u"CURLE_OPERATION_TIMEDOUT") {
        return QStringLiteral("%1 did not answer in time. Check the network connection, or try again later.")
            .arg(server);
    }
    if (failure == u"CURLE_FILESIZE_EXCEEDED") {
        return QStringLiteral(
                   "%1 sent far more than a catalogue page holds, so it was not read. Try again "
                   "later.")
            .arg(server);
    }
    if (failure == u"not a JSON object") {
        return QStringLiteral(
                   "%1 answered with something that is not a catalogue page (perhaps a notice "
                   "page). Try again later.")
            .arg(server);
    }
    if (failure.startsWith(u"The answer is not valid UTF-8")) {
        return QStringLiteral(
            "The answer was not readable text, so it is not a catalogue page. Try again "
            "later.");
    }
    if (failure.startsWith(kHttpLibraryNotLoaded)) {
        return QStringLiteral("Kanorive is not completely installed. Install it again.");
    }
    if (failure.startsWith(u"HTTP ")) {
        bool isNumber = false;
        const int status = failure.mid(5).toInt(&isNumber);
        if (isNumber && status == 404) {
            return QStringLiteral(
                       "%1 has no such catalogue page: the programme may no longer be offered. "
                       "Search again for what is on offer now.")
                .arg(server);
        }
        if (isNumber && status == 403) {
            return QStringLiteral(
                       "%1 refused the request. The service may not be offered where this "
                       "computer is.")
                .arg(server);
        }
        if (isNumber && status >= 500 && status <= 599) {
            return QStringLiteral("%1 has a problem of its own. Try again later.").arg(server);
        }
    }
    return {};
}

QString ExplainFailure(const QString& failure, const std::string& url) {
    const QString advice = FailureAdvice(failure, QUrl(QString::fromStdString(url)).host());
    return advice.isEmpty() ? failure : failure + u'\n' + advice;
}

}  // namespace kanorive
