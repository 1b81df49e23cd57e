#pragma once

#include <sys/stat.h>

#include <QString>

#include "serve/HttpServer.h"
#include "serve/Library.h"

namespace kanorive {

struct SiteSettings {
    QString token;         // empty: addresses carry none
    bool loopback = true;  // listening on loopback only: requests must name one of the server's own hosts
    QString listenHost;    // the address listened on, as "127.0.0.1" or "[::1]"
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

    Library& library_;
    const SiteSettings settings_;
};

}  // namespace kanorive
