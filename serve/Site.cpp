/*
 * Turns a request into a response for the library's addresses. Answer checks the token, the host
 * and the method in that order, then Route chooses between compiled-in files, audio and art read
 * from disk, and documents built from a library snapshot. Audio and Art go through Open, whose
 * descriptor they must close or hand on in the response. Documents go through Cached, whose map,
 * byte count and version are shared between requests under one mutex. Conditional requests are
 * settled by size and modification time for audio and art, and by a hash of the body for
 * documents.
 */
#include "serve/Site.h"

#include <unistd.h>

#include <QCryptographicHash>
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

// "no-cache" lets a browser keep the answer but makes it ask again before using it. The header
// goes in last, so the caller's headers keep their places: Route reads the ETag from the front.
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
        // A bit once set stays set, so the result is zero only when all the characters are equal,
        // and the loop needs no early exit.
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
    // Built from size and time, so the file need not be read: 4096 bytes gives a tag that begins
    // with 1000 in hex. The nanoseconds tell apart two writes of equal size within one second.
    validators.etag = '"' + QByteArray::number(qint64(status.st_size), 16) + '-' +
                      QByteArray::number(qint64(status.st_mtim.tv_sec), 16) +
                      QByteArray::number(qint64(status.st_mtim.tv_nsec), 16) + '"';
    validators.lastModified = HttpDate(status.st_mtim.tv_sec);
    const QByteArray ifNoneMatch = request.header("If-None-Match");
    // A tag sent by the client settles the matter alone; the date is looked at only when there is
    // none, as HTTP asks.
    if (!ifNoneMatch.isEmpty()) {
        validators.notModified = EtagMatches(ifNoneMatch, validators.etag);
    } else {
        const qint64 since = ReadHttpDate(request.header("If-Modified-Since"));
        // A negative value counts as no date, so the file is sent. HTTP dates hold whole seconds,
        // which is why the nanoseconds are left out here.
        validators.notModified = since >= 0 && status.st_mtim.tv_sec <= since;
    }
    return validators;
}

// Answers kept at once, whatever the hosts requests name: the cache never grows without end.
constexpr qsizetype kMostKept = 512;
// Counts the bodies only, not the keys or tags.
constexpr qsizetype kMostKeptBytes = 16 * 1024 * 1024;

// With 'self' alone for scripts and styles, a browser refuses inline ones, so the pages must load
// theirs from addresses such as /player.js and /index.css.
const QByteArray kPagePolicy = QByteArrayLiteral(
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; media-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");

Headers ValidatorHeaders(const Validators& validators) {
    return {{"ETag", validators.etag},
            {"Last-Modified", validators.lastModified},
            {"Cache-Control", QByteArrayLiteral("private, no-cache")}};
}

// A document's key in the cache, of what its builder reads: a series' list names neither the language
// nor the site's address, a feed and its code the address alone.
QString DocumentKey(const QString& kind, const QString& id, const QString& language, const QString& base) {
    // Whatever a builder reads and that can differ between requests must be in its key, or one
    // client would get a document made for another's language or host. The kind comes first, so a
    // feed and a code of the same id stay apart.
    const QString key = kind + u' ' + id;
    if (kind == u"list") {
        return key;
    }
    if (kind == u"series") {
        return key + u' ' + language + u' ' + base;
    }
    return key + u' ' + base;
}

}  // namespace

LibrarySite::LibrarySite(Library& library, SiteSettings settings)
    : library_(library), settings_(std::move(settings)) {}

ServedResponse LibrarySite::Answer(const ServedRequest& request) {
    QString path = QString::fromUtf8(request.path);
    if (!settings_.token.isEmpty()) {
        const QString prefix = u'/' + settings_.token;
        // The character after the prefix must be a slash: with the token "ab", "/ab/x" goes on and
        // "/abc" does not.
        if (!SameText(path.left(prefix.size()), prefix) ||
            (path.size() > prefix.size() && path.at(prefix.size()) != u'/')) {
            return NotFound();
        }
        // From here on the path is the same with or without a token, so Route and Document need
        // not know of it.
        path = path.mid(prefix.size());
        if (path.isEmpty()) {
            // The page's own addresses are relative, so they resolve below the token only when the
            // page's address ends in a slash.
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
    // Feeds need full addresses, so a request that gives no host gets the one in localAddress.
    if (host.isEmpty()) {
        host = request.localAddress;
    }
    if (request.method != "GET" && request.method != "HEAD") {
        ServedResponse refused = ServedResponse::Of(405, QByteArrayLiteral("text/plain; charset=utf-8"),
                                                    QByteArrayLiteral("GET or HEAD\n"));
        refused.headers.emplace_back("Allow", QByteArrayLiteral("GET, HEAD"));
        return refused;
    }
    // Ends in a slash in both cases, so that a relative path such as that of FeedPath can be put
    // straight after it.
    const QString base = QStringLiteral("http://") + host + u'/' +
                         (settings_.token.isEmpty() ? QString() : settings_.token + u'/');
    ServedResponse response = Route(request, path, base);
    // Added in one place so that whatever Route returns carries them, 404 and 304 included.
    // "no-referrer" also keeps the token, which is part of the address, from being passed on to
    // other sites.
    response.headers.emplace_back("X-Content-Type-Options", QByteArrayLiteral("nosniff"));
    response.headers.emplace_back("Referrer-Policy", QByteArrayLiteral("no-referrer"));
    return response;
}

ServedResponse LibrarySite::Route(const ServedRequest& request, const QString& path, const QString& base) {
    // Anchored at the path's very end: "$" alone would let a path end in a line break.
    static const QRegularExpression kAddress(
        QRegularExpression::anchoredPattern(QStringLiteral("/(audio|art)/([0-9a-f]{16})\\.(m4a|jpg|png)")));
    if (path == u"/index.css") {
        return Asset(QStringLiteral("index.css"), QByteArrayLiteral("text/css; charset=utf-8"));
    }
    if (path == u"/player.js") {
        return Asset(QStringLiteral("player.js"), QByteArrayLiteral("text/javascript; charset=utf-8"));
    }
    // Without a match the captures are empty strings, so neither branch below is taken and the
    // path goes on to Document. So does a mixed one such as art with the extension m4a, which
    // Document's own pattern turns into a 404.
    const QRegularExpressionMatch match = kAddress.match(path);
    const QString kind = match.captured(1);
    const QString id = match.captured(2);
    const QString extension = match.captured(3);
    if (kind == u"audio" && extension == u"m4a") {
        return Audio(request, id);
    }
    if (kind == u"art" && extension != u"m4a") {
        return Art(request, id);
    }
    ServedResponse response =
        Document(path, base, PreferredLanguage(request.header("Accept-Language"), kPageLanguages));
    if (response.status != 200) {
        return response;
    }
    // Document puts the ETag at the front of the headers of each 200 answer; this line depends on
    // that order. Other answers have returned above.
    const QByteArray etag = response.headers.front().second;
    const QByteArray ifNoneMatch = request.header("If-None-Match");
    if (!ifNoneMatch.isEmpty() && EtagMatches(ifNoneMatch, etag)) {
        response.status = 304;
        response.body.clear();
        response.contentType.clear();
    }
    return response;
}

// The page, a series' page or list, a feed or a feed's code, as built for the library as it is now; the
// pages in `language`.
ServedResponse LibrarySite::Document(const QString& path, const QString& base, const QString& language) {
    static const QRegularExpression kDocument(QRegularExpression::anchoredPattern(
        QStringLiteral("/(?:(feed)/([0-9a-f]{16}|all)\\.xml|(qr)/([0-9a-f]{16}|all)\\.svg|"
                       "(series|list)/([0-9a-f]{16})\\.html)")));
    // The path is matched before the library is read: an address of nothing costs no look at the archive.
    const bool isPage = path == u"/";
    // A default match has no match in it, so isPage has to be tested first in the condition below.
    const QRegularExpressionMatch match = isPage ? QRegularExpressionMatch() : kDocument.match(path);
    if (!isPage && !match.hasMatch()) {
        return NotFound();
    }
    // Held until the end of the method: the series pointer and the builders refer into this one
    // snapshot, even if the library moves on to a newer one meanwhile.
    const std::shared_ptr<const LibrarySnapshot> library = library_.Current();
    const PageSettings page{language, settings_.loopback};
    const QByteArray html = QByteArrayLiteral("text/html; charset=utf-8");
    Built built;
    Headers headers;
    // For whole pages only, whose text depends on the language: "Vary" tells caches to keep the
    // languages apart. Lists, feeds and codes go without these headers.
    const auto pageHeaders = [&] {
        headers.emplace_back("Content-Security-Policy", kPagePolicy);
        headers.emplace_back("Content-Language", language.toLatin1());
        headers.emplace_back("Vary", QByteArrayLiteral("Accept-Language"));
    };
    if (isPage) {
        built = Cached(*library, QStringLiteral("page ") + language + u' ' + base, html,
                       [&] { return BuildPage(*library, base, page); });
        pageHeaders();
    } else {
        // Just one alternative of the pattern matches and the groups of the others are empty, so
        // joining them gives its values: "/qr/all.svg" has "qr" in group 3 and "all" in group 4.
        const QString kind = match.captured(1) + match.captured(3) + match.captured(5);
        const QString id = match.captured(2) + match.captured(4) + match.captured(6);
        const bool all = id == QLatin1String(kAllSeries);
        // A null series stands for the whole library in BuildFeed. The pattern allows "all" for
        // feeds and codes only, so the branches that dereference the series have one that was
        // found.
        const SeriesGroup* series = all ? nullptr : library->FindSeries(id);
        if (!all && series == nullptr) {
            return NotFound();
        }
        const QString key = DocumentKey(kind, id, language, base);
        if (kind == u"feed") {
            built = Cached(*library, key, QByteArrayLiteral("application/rss+xml; charset=utf-8"),
                           [&] { return BuildFeed(*library, series, base, settings_.feedItems); });
        } else if (kind == u"qr") {
            built = Cached(*library, key, QByteArrayLiteral("image/svg+xml"),
                           [&] { return QrSvg(base + FeedPath(id)); });
        } else if (kind == u"series") {
            built =
                Cached(*library, key, html, [&] { return BuildSeriesPage(*library, *series, base, page); });
            pageHeaders();
        } else {
            built = Cached(*library, key, html, [&] { return BuildSeriesList(*library, *series); });
        }
    }
    // Inserted at the front, before what pageHeaders added, because Route takes the first header
    // for the ETag.
    headers.insert(headers.begin(), {"ETag", built.etag});
    return Text(std::move(built.type), std::move(built.body), std::move(headers));
}

LibrarySite::Built LibrarySite::Cached(const LibrarySnapshot& library, const QString& key,
                                       const QByteArray& type, const std::function<QByteArray()>& build) {
    {
        // The lock is let go before build runs, so a slow build does not hold up other requests.
        // Two requests may then build the same document; the first to come back is kept.
        std::lock_guard lock(cacheMutex_);
        if (cacheVersion_ == library.version) {
            const auto found = cache_.constFind(key);
            if (found != cache_.cend()) {
                return *found;
            }
        }
    }
    Built built{type, build(), {}};
    // Hashed from the body and not from the library's version: a change elsewhere in the library
    // leaves the tag as it was, and the client still gets a 304.
    built.etag = '"' + QCryptographicHash::hash(built.body, QCryptographicHash::Sha1).toHex().left(20) + '"';
    std::lock_guard lock(cacheMutex_);
    // A newer library makes the kept documents stale, so they all go at once. A full cache is
    // emptied the same way, with no order of age to look after.
    if (library.version > cacheVersion_ || cache_.size() >= kMostKept ||
        cacheBytes_ + built.body.size() > kMostKeptBytes) {
        cache_.clear();
        cacheBytes_ = 0;
        cacheVersion_ = library.version;
    }
    // A document built from a snapshot older than the cache's version is returned but not kept, so
    // the map holds documents of one version only.
    if (library.version == cacheVersion_ && !cache_.contains(key)) {
        cache_.insert(key, built);
        cacheBytes_ += built.body.size();
    }
    return built;
}

// The recording belongs to the snapshot, so the pointer is good only while the caller holds on to
// the shared pointer filled in here.
const Recording* LibrarySite::Find(const QString& id, std::shared_ptr<const LibrarySnapshot>& snapshot) {
    snapshot = library_.Current();
    return snapshot->Find(id);
}

// The caller owns the descriptor and has to close it or pass it on. With an unknown id or a file
// that cannot be opened, fd is -1.
LibrarySite::Opened LibrarySite::Open(const QString& id) {
    Opened opened;
    opened.recording = Find(id, opened.snapshot);
    opened.fd = opened.recording ? library_.Open(*opened.recording, opened.status) : -1;
    // A file not as the library has it: looked at again, so that the feeds tell what is served.
    if (opened.recording &&
        (opened.fd < 0 || qint64(opened.status.st_size) != opened.recording->size ||
         opened.status.st_ino != opened.recording->inode ||
         qint64(opened.status.st_mtim.tv_sec) * 1000000000 + opened.status.st_mtim.tv_nsec !=
             opened.recording->modifiedNs)) {
        // A changed file is still served: the callers take size and validators from opened.status,
        // not from the library's record.
        library_.Recheck(opened.recording->contentsId);
    }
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
    // With If-Range, a part is sent only if the client's tag is still the current one; otherwise
    // it could join pieces of two different files. A date there never equals the tag, so Range is
    // then left unread.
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
    // The response takes over the descriptor here; the early returns above closed it themselves.
    response.fd = fd;
    if (range.kind == ByteRange::Part) {
        response.status = 206;
        response.offset = range.first;
        response.length = range.length;
        // The last position is inclusive, hence the minus one: the first 100 bytes of 1000 are
        // "bytes 0-99/1000".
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
    const Validators validators = Validate(request, opened.status);
    // Starts as the 304 that needs no type or body; status, type and body are filled in once the
    // image has been read.
    ServedResponse response = ServedResponse::Of(304, {}, {});
    response.headers = ValidatorHeaders(validators);
    if (validators.notModified) {
        ::close(opened.fd);
        return response;
    }
    // Read from the file Open checked, not by its path again: the path may name another file by now.
    const std::optional<CoverImage> image = ReadCoverImage(opened.fd);
    ::close(opened.fd);
    // A fresh 404, so the validators already set for the file do not go out with it.
    if (!image) {
        return NotFound();
    }
    response.status = 200;
    response.contentType = image->type;
    response.body = image->bytes;
    return response;
}

}  // namespace kanorive
