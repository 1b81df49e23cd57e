// kanorive-rec serve: the library, its podcast feeds and its page over HTTP, until stopped.
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QFileInfo>

#include "archive/Archive.h"
#include "commands/Commands.h"
#include "core/Errors.h"
#include "core/Translation.h"
#include "recording/NameTemplate.h"
#include "recording/Progress.h"
#include "recording/StopSignals.h"
#include "recording/UsageError.h"
#include "serve/Feed.h"
#include "serve/HttpServer.h"
#include "serve/Library.h"
#include "serve/Site.h"
#include "serve/Token.h"

namespace kanorive {

namespace {

// A loopback address: without --listen, only this machine reaches the server.
constexpr const char* kDefaultListen = "127.0.0.1:8123";

// The IPv6 wildcard is compared with its brackets, the form in which the host also goes into a
// URL.
bool ListensOnAny(const ListenAddress& listen) {
    return listen.host == u"0.0.0.0" || listen.host == u"[::]";
}

// One address per network interface when the server listens on all of them, else the one it listens on.
QStringList PageAddresses(const ListenAddress& listen, quint16 port, const QString& token) {
    // Port 8123 with the token "abc" gives ":8123/abc/", without a token ":8123/".
    const QString tail = QStringLiteral(":%1/").arg(port) + (token.isEmpty() ? QString() : token + u'/');
    if (!ListensOnAny(listen)) {
        return {QStringLiteral("http://") + listen.host + tail};
    }
    QStringList addresses;
    ifaddrs* interfaces = nullptr;
    // Without the list of interfaces, the wildcard address itself is shown, which at least tells
    // the port.
    if (::getifaddrs(&interfaces) != 0) {
        return {QStringLiteral("http://") + listen.host + tail};
    }
    const int family = listen.address.ss_family;
    for (const ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next) {
        // An interface may come without an address, so the null test has to precede the look at
        // its family. Those of the other family or not up are left out.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != family || (i->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        char host[NI_MAXHOST] = {};
        // getnameinfo wants the size of the actual address type, which differs between IPv4 and
        // IPv6.
        const socklen_t length = family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        if (::getnameinfo(i->ifa_addr, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) {
            continue;
        }
        // A link-local IPv6 address is written with its zone, as in "fe80::1%eth0"; the part from
        // the percent sign on is cut, leaving "fe80::1" for the URL. The interface's name follows
        // in parentheses instead.
        const QString name = QString::fromLatin1(host).section(u'%', 0, 0);
        addresses << QStringLiteral("http://") + (family == AF_INET6 ? u'[' + name + u']' : name) + tail +
                         QStringLiteral("  (") + QString::fromLocal8Bit(i->ifa_name) + u')';
    }
    ::freeifaddrs(interfaces);
    return addresses;
}

}  // namespace

// Reads the address first, so a malformed --listen ends as a usage error before the library is
// opened or a token made. The server's handler refers to the site, so the site is declared before
// the server: locals are destroyed in reverse order, and the server goes first.
int ServeCommand(const RecorderOptions& options) {
    ListenAddress listen;
    try {
        listen = ReadListenAddress(options.listen.isEmpty() ? QString::fromLatin1(kDefaultListen)
                                                            : options.listen);
    } catch (const Error& e) {
        throw UsageError(e.Message());
    }
    Library library(options.outputDir, options.archivePath);
    const std::shared_ptr<const LibrarySnapshot> first = library.Current();
    SiteSettings settings;
    settings.loopback = listen.loopback;
    settings.listenHost = listen.host;
    // Zero or less means the default. The sign is tested before the cast, as a negative number
    // would become a huge size_t.
    settings.feedItems = options.feedItems > 0 ? size_t(options.feedItems) : kDefaultFeedItems;
    // A token becomes part of the page's address only when the server listens beyond loopback. It
    // is kept in the default archive's folder, whatever --archive names, so it stays the same
    // across archives.
    if (!listen.loopback) {
        settings.token = LoadOrMakeToken(QFileInfo(DefaultArchivePath()).absolutePath());
    }
    CatchStopSignals();
    LibrarySite site(library, settings);
    HttpServer server(listen, [&site](const ServedRequest& request) { return site.Answer(request); });
    PrintText(stdout, Text::tr("Serving %1 recordings in %2 series from %3; the library's page:\n")
                          .arg(first->recordings.size())
                          .arg(first->series.size())
                          .arg(QFileInfo(options.outputDir).absoluteFilePath()));
    for (const QString& address : PageAddresses(listen, server.Port(), settings.token)) {
        PrintText(stdout, QStringLiteral("  ") + address + u'\n');
    }
    if (first->recordings.empty()) {
        PrintText(stderr, RecordingsElsewhere(options.archivePath, options.outputDir));
    }
    // This thread only waits from here on; the loop asks again after each wait, since a wait may
    // end without a stop.
    while (!Stopping()) {
        WaitUnlessStopped(3600);
    }
    if (!server.Stop(std::chrono::milliseconds(1500))) {
        // Its threads still serve: the program ends without waiting for them, having nothing to save.
        std::fflush(stdout);
        // _Exit runs no destructors and need not flush stdio, hence the flush by hand. A plain
        // return would destroy the site and the library while threads may still be answering from
        // them.
        std::_Exit(0);
    }
    return 0;
}

namespace {

// `serve` takes the output folder, the archive and the address to listen on, and nothing else.
void TakeServeOperands(RecorderOptions& options, const QStringList& operands, const GivenOptions&) {
    // Options that belong to recording are refused, not ignored. The name template is compared
    // with its default, so any other value counts as given.
    if (!operands.isEmpty() || options.json || !options.seriesList.empty() ||
        !options.keywordsFile.isEmpty() || options.noArchive || options.dryRun || options.noWait ||
        options.nameTemplate != QString::fromUtf8(kDefaultNameTemplate)) {
        throw UsageError(
            Text::tr("Usage: kanorive-rec serve [--listen ADDR:PORT] [-o DIR] [--archive FILE] "
                     "[--feed-items N]"));
    }
    // With --no-archive refused above, the default path fills the gap before ServeCommand opens
    // the library.
    if (options.archivePath.isEmpty()) {
        options.archivePath = DefaultArchivePath();
    }
}

}  // namespace

const Command& ServeEntry() {
    // Has runAlone in place of run: serving takes the options only and no Catalogue.
    static const Command kCommand{
        .name = QStringLiteral("serve"),
        .action = {},
        .options = {QStringLiteral("--listen"), QStringLiteral("-o"), QStringLiteral("--output-dir"),
                    QStringLiteral("--archive"), QStringLiteral("--feed-items")},
        .usage = QStringLiteral(
            "  kanorive-rec serve [--listen ADDR:PORT] [-o DIR] [--archive FILE] [--feed-items N]\n"),
        .take = TakeServeOperands,
        .run = nullptr,
        .runAlone = ServeCommand,
        .readsConfig = true,  // its --feed-items line
    };
    return kCommand;
}

}  // namespace kanorive
