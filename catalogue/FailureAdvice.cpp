/*
 * Chooses the line of plain advice shown for a failed request. A URL is reduced to its host, then
 * the failure's kind leads to the transfer errors or the HTTP statuses, and Fetched picks the
 * wording where the same status means different things for a page, a guide or a stream. An empty
 * string means that there is no advice; it is passed up unchanged until the message is put
 * together, where the failure's name then stands alone.
 */
#include "catalogue/FailureAdvice.h"

#include <QUrl>

#include "core/Translation.h"

namespace kanorive {
namespace {

// The names are libcurl's own symbols, compared as text; one that is not listed falls through to
// the empty line at the end.
QString TransferAdvice(const std::string& curlName, const QString& server, Fetched fetched) {
    if (curlName == "CURLE_COULDNT_RESOLVE_HOST") {
        return Text::tr("The host %1 could not be found. Check the network connection.").arg(server);
    }
    if (curlName == "CURLE_COULDNT_CONNECT") {
        return Text::tr("%1 could not be reached. Check the network connection, or try again later.")
            .arg(server);
    }
    if (curlName == "CURLE_PEER_FAILED_VERIFICATION" || curlName == "CURLE_SSL_CACERT_BADFILE" ||
        curlName == "CURLE_SSL_CERTPROBLEM") {
        return Text::tr(
                   "The certificate of %1 is not trusted. Check the computer's date and its "
                   "certificate store (or KANORIVE_CA_FILE).")
            .arg(server);
    }
    if (curlName == "CURLE_SSL_CONNECT_ERROR") {
        return Text::tr("A secure connection to %1 could not be made. Try again later.").arg(server);
    }
    if (curlName == "CURLE_OPERATION_TIMEDOUT") {
        return Text::tr("%1 did not answer in time. Check the network connection, or try again later.")
            .arg(server);
    }
    // A stream that trips the size limit gets no advice, since this wording speaks of a catalogue
    // page.
    if (curlName == "CURLE_FILESIZE_EXCEEDED" && fetched != Fetched::Stream &&
        fetched != Fetched::LiveStream) {
        return Text::tr(
                   "%1 sent far more than a catalogue page holds, so it was not read. Try again "
                   "later.")
            .arg(server);
    }
    return {};
}

// The line for an answer that says the thing asked for is not there.
QString MissingAdvice(Fetched fetched, const QString& server) {
    // There is no default: CataloguePage breaks out to the general line after the switch, as would
    // a value outside the enum.
    switch (fetched) {
        case Fetched::CataloguePage:
            break;
        case Fetched::Series:
            return Text::tr(
                       "The catalogue of %1 has no such series: check the series and corner ids, or search "
                       "again for what is on offer now.")
                .arg(server);
        case Fetched::LiveGuide:
            return Text::tr(
                       "%1 serves no such programme guide. Check the area, or run kanorive-rec check to see "
                       "which guides it serves now.")
                .arg(server);
        case Fetched::Stream:
            return Text::
                tr("%1 no longer has this recording: catch-up episodes are on offer for a limited time. List "
                   "the series's episodes again for what is on offer now.")
                    .arg(server);
        case Fetched::LiveStream:
            return Text::tr(
                       "%1 has no such live stream: the service may have moved its streams. Run kanorive-rec "
                       "check to see where it serves them now.")
                .arg(server);
    }
    return Text::tr(
               "%1 has no such catalogue page: the programme may no longer be offered. "
               "Search again for what is on offer now.")
        .arg(server);
}

QString StatusAdvice(long status, const QString& server, Fetched fetched) {
    // The service answers 400 for a guide of a station or area it does not serve.
    if (status == 404 || status == 410 || (status == 400 && fetched == Fetched::LiveGuide)) {
        return MissingAdvice(fetched, server);
    }
    // Must stand before the plain 403 below, which would otherwise take streams too and lose the
    // advice about Japan.
    if (status == 403 && (fetched == Fetched::Stream || fetched == Fetched::LiveStream)) {
        return StreamsOnlyInJapan();
    }
    if (status == 403) {
        return Text::tr(
                   "%1 refused the request. The service may not be offered where this "
                   "computer is.")
            .arg(server);
    }
    if (status >= 500 && status <= 599) {
        return Text::tr("%1 has a problem of its own. Try again later.").arg(server);
    }
    // Other statuses have no advice: a 400 for a series ends here, while a 400 for a live guide
    // was taken as missing above.
    return {};
}

}  // namespace

QString CatalogueFailure::Name() const {
    return notAJsonObject ? QStringLiteral("not a JSON object") : http.Name();
}

QString FailureAdvice(const CatalogueFailure& failure, const QString& host, Fetched fetched) {
    const QString server = host.isEmpty() ? Text::tr("The server") : host;
    // Tested before the kind: an answer can arrive in full and still not be JSON, and with kind
    // None the switch would return an empty line.
    if (failure.notAJsonObject) {
        return Text::tr(
                   "%1 answered with something that is not a catalogue page (perhaps a notice "
                   "page). Try again later.")
            .arg(server);
    }
    switch (failure.http.kind) {
        case HttpFailure::Kind::None:
            return {};
        case HttpFailure::Kind::Transfer:
            return TransferAdvice(failure.http.curlName, server, fetched);
        case HttpFailure::Kind::Status:
            return StatusAdvice(failure.http.status, server, fetched);
        case HttpFailure::Kind::LibraryNotLoaded:
            return Text::tr("Kanorive is not completely installed. Install it again.");
    }
    // Reached only with a kind outside the enum, as each case above returns.
    return {};
}

QString StreamsOnlyInJapan() {
    return Text::tr("NHK serves its streams only to addresses in Japan");
}

QString UnreadableTextAdvice() {
    return Text::tr(
        "The answer was not readable text, so it is not a catalogue page. Try again "
        "later.");
}

QString FailureAdviceFor(const CatalogueFailure& failure, const std::string& url, Fetched fetched) {
    // QUrl gives an empty host for an address it cannot read, and the advice then says "The
    // server".
    return FailureAdvice(failure, QUrl(QString::fromStdString(url)).host(), fetched);
}

QString FailureAdviceFor(const HttpFailure& failure, const std::string& url, Fetched fetched) {
    // notAJsonObject keeps its default of false, so the request's own failure decides the advice.
    return FailureAdviceFor(CatalogueFailure{failure}, url, fetched);
}

QString ExplainFailure(const CatalogueFailure& failure, const std::string& url, Fetched fetched) {
    const QString name = failure.Name();
    const QString advice = FailureAdviceFor(failure, url, fetched);
    // The name comes first and stays alone when there is no advice; "not a JSON object", which has
    // some, is followed by a line break and its advice.
    return advice.isEmpty() ? name : name + u'\n' + advice;
}

}  // namespace kanorive
