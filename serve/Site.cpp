#include "serve/Site.h"

#include <unistd.h>

#include <QFile>
#include <QRegularExpression>

#include "serve/Feed.h"
#include "serve/HttpFields.h"
#include "serve/Page.h"
#include "serve/QrSvg.h"

namespace kanorive {

namespace {

using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

const QByteArray kNoCache = QByteArrayLiteral("no-cache");

ServedResponse NotFound() {
    return ServedResponse::Of(404, QByteArrayLiteral("text/plain; charset=utf-8"),
                              QByteArrayLiteral("Not found\n"));
}

ServedResponse Text(QByteArray type, QByteArray body, Headers headers = {}) {
    ServedResponse response = ServedResponse::Of(200, std::move(type), std::move(body));
    response.headers = std::move(headers);
    response.headers.emplace_back("Cache-Control", kNoCache);
    return response;
}

// The page's own files, compiled into the program.
ServedResponse Asset(const QString& name, QByteArray type) {
    QFile file(QStringLiteral(":/serve/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        return NotFound();
    }
    return Text(std::move(type), file.readAll());
}

bool SameText(const QString& a, const QString& b) {
    // The token is compared in time that does not depend on where it differs.
    if (a.size() != b.size()) {
        return false;
    }
    char16_t difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= char16_t(a.at(i).unicode() ^ b.at(i).unicode());
    }
    return difference == 0;
}

// The file's validators, and whether the request's conditions let it answer 304.
struct Validators {
    QByteArray etag;
    QByteArray lastModified;
    bool notModified = false;
};

Validators Validate(const ServedRequest& request, const struct stat& status) {
    Validators validators;
    validators.etag = '"' + QByteArray::number(qint64(status.st_size), 16) + '-' +
                      QByteArray::number(qint64(status.st_mtim.tv_sec), 16) +
                      QByteArray::number(qint64(status.st_mtim.tv_nsec), 16) + '"';
    validators.lastModified = HttpDate(status.st_mtim.tv_sec);
    const QByteArray ifNoneMatch = request.header("If-None-Match");
    if (!ifNoneMatch.isEmpty()) {
        validators.notModified = EtagMatches(ifNoneMatch, validators.etag);
    } else {
        const qint64 since = ReadHttpDate(request.header("If-Modified-Since"));
        validators.notModified = since >= 0 && status.st_mtim.tv_sec <= since;
    }
    return validators;
}

Headers ValidatorHeaders(const Validators& validators) {
    return {{"ETag", validators.etag},
            {"Last-Modified", validators.lastModified},
            {"Cache-Control", QByteArrayLiteral("private, no-cache")}};
}

}  // namespace

LibrarySite::LibrarySite(Library& library, SiteSettings settings)
    : library_(library), settings_(std::move(settings)) {}

ServedResponse LibrarySite::Answer(const ServedRequest& request) {
    QString path = QString::fromUtf8(request.path);
    if (!settings_.token.isEmpty()) {
        const QString prefix = u'/' + settings_.token;
        if (!SameText(path.left(prefix.size()), prefix) ||
            (path.size() > prefix.size() && path.at(prefix.size()) != u'/')) {
            return NotFound();
        }
        path = path.mid(prefix.size());
        if (path.isEmpty()) {
            ServedResponse redirect =
                ServedResponse::Of(301, QByteArrayLiteral("text/plain; charset=utf-8"), {});
            redirect.headers.emplace_back("Location", (prefix + u'/').toUtf8());
            return redirect;
        }
    }
    const QByteArray hostHeader = request.header("Host");
    QString host = ReadHost(hostHeader);
    // A page elsewhere whose name it makes resolve to this machine must not read the library: on loopback,
    // a request names one of the server's own hosts or none.
    if (settings_.loopback && !hostHeader.isEmpty() && !IsOwnHost(host, settings_.listenHost)) {
        return NotFound();
    }
    if (host.isEmpty()) {
        host = request.localAddress;
    }
    if (request.method != "GET" && request.method != "HEAD") {
        ServedResponse refused = ServedResponse::Of(405, QByteArrayLiteral("text/plain; charset=utf-8"),
                                                    QByteArrayLiteral("GET or HEAD\n"));
        refused.headers.emplace_back("Allow", QByteArrayLiteral("GET, HEAD"));
        return refused;
    }
    const QString base = QStringLiteral("http://") + host + u'/' +
                         (settings_.token.isEmpty() ? QString() : settings_.token + u'/');
    ServedResponse response = Route(request, path, base);
    response.headers.emplace_back("X-Content-Type-Options", QByteArrayLiteral("nosniff"));
    response.headers.emplace_back("Referrer-Policy", QByteArrayLiteral("no-referrer"));
    return response;
}

ServedResponse LibrarySite::Route(const ServedRequest& request, const QString& path, const QString& base) {
    // Anchored at the path's very end: "$" alone would let a path end in a line break.
    static const QRegularExpression kAddress(QRegularExpression::anchoredPattern(
        QStringLiteral("/(feed|qr|audio|art)/([0-9a-f]{16}|all)\\.(xml|svg|m4a|jpg|png)")));
    if (path == u"/") {
        return Text(
            QByteArrayLiteral("text/html; charset=utf-8"), BuildPage(*library_.Current(), base),
            {{"Content-Security-Policy",
              QByteArrayLiteral("default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
                                "media-src 'self'; base-uri 'none'; form-action 'none'; "
                                "frame-ancestors 'none'")}});
    }
    if (path == u"/index.css") {
        return Asset(QStringLiteral("index.css"), QByteArrayLiteral("text/css; charset=utf-8"));
    }
    if (path == u"/player.js") {
        return Asset(QStringLiteral("player.js"), QByteArrayLiteral("text/javascript; charset=utf-8"));
    }
    const QRegularExpressionMatch match = kAddress.match(path);
    if (!match.hasMatch()) {
        return NotFound();
    }
    const QString kind = match.captured(1);
    const QString id = match.captured(2);
    const QString extension = match.captured(3);
    const bool all = id == QLatin1String(kAllSeries);
    if (kind == u"feed" && extension == u"xml") {
        const std::shared_ptr<const LibrarySnapshot> library = library_.Current();
        const SeriesGroup* series = all ? nullptr : library->FindSeries(id);
        if (!all && series == nullptr) {
            return NotFound();
        }
        return Text(QByteArrayLiteral("application/rss+xml; charset=utf-8"),
                    BuildFeed(*library, series, base));
    }
    if (kind == u"qr" && extension == u"svg") {
        if (!all && library_.Latest()->FindSeries(id) == nullptr) {
            return NotFound();
        }
        return Text(QByteArrayLiteral("image/svg+xml"), QrSvg(base + FeedPath(id)));
    }
    if (kind == u"audio" && extension == u"m4a" && !all) {
        return Audio(request, id);
    }
    if (kind == u"art" && (extension == u"jpg" || extension == u"png") && !all) {
        return Art(request, id);
    }
    return NotFound();
}

const Recording* LibrarySite::Find(const QString& id, std::shared_ptr<const LibrarySnapshot>& snapshot) {
    snapshot = library_.Latest();
    const Recording* recording = snapshot->Find(id);
    if (recording == nullptr) {  // one recorded since the library was last looked at
        snapshot = library_.Current();
        recording = snapshot->Find(id);
    }
    return recording;
}

LibrarySite::Opened LibrarySite::Open(const QString& id) {
    Opened opened;
    opened.recording = Find(id, opened.snapshot);
    opened.fd = opened.recording ? library_.Open(*opened.recording, opened.status) : -1;
    return opened;
}

ServedResponse LibrarySite::Audio(const ServedRequest& request, const QString& id) {
    const Opened opened = Open(id);
    if (opened.fd < 0) {
        return NotFound();
    }
    const int fd = opened.fd;
    const struct stat& status = opened.status;
    const Validators validators = Validate(request, status);
    ServedResponse response = ServedResponse::Of(200, QByteArrayLiteral("audio/mp4"), {});
    response.headers = ValidatorHeaders(validators);
    response.headers.emplace_back("Accept-Ranges", QByteArrayLiteral("bytes"));
    if (validators.notModified) {
        ::close(fd);
        response.status = 304;
        response.contentType.clear();
        return response;
    }
    const qint64 size = qint64(status.st_size);
    ByteRange range;
    const QByteArray ifRange = request.header("If-Range");
    if (ifRange.isEmpty() || ifRange.trimmed() == validators.etag) {
        range = ReadRange(request.header("Range"), size);
    }
    if (range.kind == ByteRange::Unsatisfiable) {
        ::close(fd);
        response.status = 416;
        response.contentType = QByteArrayLiteral("text/plain; charset=utf-8");
        response.headers.emplace_back("Content-Range", "bytes */" + QByteArray::number(size));
        return response;
    }
    response.fd = fd;
    if (range.kind == ByteRange::Part) {
        response.status = 206;
        response.offset = range.first;
        response.length = range.length;
        response.headers.emplace_back("Content-Range",
                                      "bytes " + QByteArray::number(range.first) + '-' +
                                          QByteArray::number(range.first + range.length - 1) + '/' +
                                          QByteArray::number(size));
    } else {
        response.length = size;
    }
    return response;
}

ServedResponse LibrarySite::Art(const ServedRequest& request, const QString& id) {
    const Opened opened = Open(id);
    if (opened.fd < 0) {
        return NotFound();
    }
    ::close(opened.fd);
    const Validators validators = Validate(request, opened.status);
    ServedResponse response = ServedResponse::Of(304, {}, {});
    response.headers = ValidatorHeaders(validators);
    if (validators.notModified) {
        return response;
    }
    const std::optional<CoverImage> image = ReadCoverImage(opened.recording->path);
    if (!image) {
        return NotFound();
    }
    response.status = 200;
    response.contentType = image->type;
    response.body = image->bytes;
    return response;
}

}  // namespace kanorive
