#pragma once

#include <sys/stat.h>

#include <functional>
#include <mutex>

#include <QHash>
#include <QString>

#include "serve/Feed.h"
#include "serve/HttpServer.h"
#include "serve/Library.h"

namespace kanorive {

struct SiteSettings {
    QString token;         // empty: addresses carry none
    bool loopback = true;  // listening on loopback only: requests must name one of the server's own hosts
    QString listenHost;    // the address listened on, as "127.0.0.1" or "[::1]"
    size_t feedItems = kDefaultFeedItems;  // in the feed of everything: the newest
};

// The library's addresses: the page and its files, the feeds, QR codes, audio and art. A request path is
// only ever compared with these; files are reached through the library's recordings alone.
class LibrarySite {
public:
    LibrarySite(Library& library, SiteSettings settings);

    ServedResponse Answer(const ServedRequest& request);

private:
    ServedResponse Route(const ServedRequest& request, const QString& path, const QString& base);
    ServedResponse Audio(const ServedRequest& request, const QString& id);
    ServedResponse Art(const ServedRequest& request, const QString& id);
    const Recording* Find(const QString& id, std::shared_ptr<const LibrarySnapshot>& snapshot);
    // The recording of `id` opened, with what its file is now; fd is -1 when there is none to serve.
    struct Opened {
        std::shared_ptr<const LibrarySnapshot> snapshot;  // holds `recording`
        const Recording* recording = nullptr;
        int fd = -1;
        struct stat status {};
    };
    Opened Open(const QString& id);
    ServedResponse Document(const QString& path, const QString& base, const QString& language);

    // A feed, page or code as built for the library's version, with its ETag; built on the first asking.
    struct Built {
        QByteArray type;
        QByteArray body;
        QByteArray etag;
    };
    Built Cached(const LibrarySnapshot& library, const QString& key, const QByteArray& type,
                 const std::function<QByteArray()>& build);

    Library& library_;
    const SiteSettings settings_;
    std::mutex cacheMutex_;
    quint64 cacheVersion_ = 0;
    QHash<QString, Built> cache_;  // by kind, id, and what its builder reads
    qsizetype cacheBytes_ = 0;
};

}  // namespace kanorive
