// `kanorive-rec serve` with 1,000 recordings in its archive (small distinct files with real tags, twenty of
// them long): how long the feed of everything, a series' feed and the page take to build and send, against
// Debian's nginx sending the same bytes as static files (what an engineer would otherwise put in front of a
// folder of recordings: the difference is the cost of building them); then twenty clients downloading
// different recordings at once, each checked byte for byte against its file, the server's resident memory
// meanwhile, and the transfer rate against the same nginx serving the same files. One libcurl client for
// both.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <curl/curl.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "bench/Report.h"
#include "support/ServedLibrary.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kRecordings = 1000;
constexpr int kSeries = 25;
constexpr int kClients = 20;
constexpr int kLongSeconds = 1500;  // 25 minutes, a lesson's length: about 6 MB at 32 kb/s
constexpr int kBuildRuns = 15;

size_t Collect(char* data, size_t size, size_t count, void* into) {
    static_cast<QByteArray*>(into)->append(data, qsizetype(size * count));
    return size * count;
}

// One GET with its own handle: the body, or empty on any failure.
QByteArray Get(const QString& url) {
    CURL* curl = curl_easy_init();
    QByteArray body;
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    long status = 0;
    if (curl_easy_perform(curl) != CURLE_OK ||
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
        body.clear();
    }
    curl_easy_cleanup(curl);
    return body;
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of `base` at `path` with tags of its own, so every file differs.
bool TaggedCopy(const QString& base, const QString& path, int i) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!QFile::copy(base, path)) {
        return false;
    }
    TagLib::MP4::File file(QFile::encodeName(path).constData());
    if (!file.isValid()) {
        return false;
    }
    TagLib::MP4::Tag& tag = *file.tag();
    tag.setItem("\251nam", TagLib::StringList(TagLib::String(u"第%1回 Lesson %1"_s.arg(i).toStdString(),
                                                             TagLib::String::UTF8)));
    tag.setItem("\251alb", TagLib::StringList(TagLib::String(
                               u"講座 %1 入門編"_s.arg(i % kSeries).toStdString(), TagLib::String::UTF8)));
    tag.setItem("\251cmt", TagLib::StringList(TagLib::String(
                               u"講師 %1 <第%2回>"_s.arg(i % 7).arg(i).toStdString(), TagLib::String::UTF8)));
    return file.save();
}

QString ContentsId(int i, const QDate& day) {
    const QString date = day.toString(u"yyyy-MM-dd"_s);
    return u"[radio]vod;Lesson %1;r2,130;%2;%3T06:00:00+09:00_%3T06:15:00+09:00"_s.arg(i)
        .arg(100000 + i)
        .arg(date);
}

int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Debian's nginx with its own defaults for static files (sendfile, auto workers), serving `root`.
bool StartNginx(QProcess& nginx, const QString& prefix, const QString& root, int port) {
    QDir().mkpath(prefix + u"/logs"_s);
    QFile conf(prefix + u"/nginx.conf"_s);
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("%1worker_processes auto;\ndaemon off;\npid %2/nginx.pid;\n"
                              "error_log %2/logs/error.log;\nevents { worker_connections 256; }\n"
                              "http {\n  sendfile on;\n  tcp_nopush on;\n  access_log off;\n"
                              "  client_body_temp_path %2/body;\n  proxy_temp_path %2/proxy;\n"
                              "  fastcgi_temp_path %2/fastcgi;\n  uwsgi_temp_path %2/uwsgi;\n"
                              "  scgi_temp_path %2/scgi;\n  types { audio/mp4 m4a; application/rss+xml xml; "
                              "text/html html; }\n"
                              "  server { listen 127.0.0.1:%3; root %4; }\n}\n")
                   .arg(::geteuid() == 0 ? u"user root;\n"_s : QString(), prefix)
                   .arg(port)
                   .arg(root)
                   .toUtf8());
    conf.close();
    nginx.start(u"/usr/sbin/nginx"_s, {u"-p"_s, prefix, u"-c"_s, conf.fileName()});
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && nginx.state() != QProcess::NotRunning) {
        if (!Get(u"http://127.0.0.1:%1/probe.txt"_s.arg(port)).isEmpty()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

qint64 ResidentKb(qint64 pid, const char* field) {
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

struct Downloads {
    double seconds = 0;
    qint64 bytes = 0;
    int exact = 0;  // clients whose bytes equal their file
};

// Every client fetches its own recording at once.
Downloads DownloadAtOnce(const std::vector<QString>& urls, const std::vector<QString>& files) {
    std::vector<QByteArray> bodies(urls.size());
    std::vector<std::thread> clients;
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < urls.size(); ++i) {
        clients.emplace_back([&, i] { bodies[i] = Get(urls[i]); });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    Downloads result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (size_t i = 0; i < urls.size(); ++i) {
        result.bytes += bodies[i].size();
        result.exact += int(!bodies[i].isEmpty() && bodies[i] == FileBytes(files[i]));
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QTemporaryDir work;
    const QString folder = work.filePath(u"library"_s);
    const QString shortBase = work.filePath(u"short.m4a"_s);
    const QString longBase = work.filePath(u"long.m4a"_s);
    using kanorive::test::LibraryRecording;
    std::printf("making the library: 1,000 tagged copies of two recordings made by ffmpeg\n");
    if (!kanorive::test::MakeRecording(
            shortBase, LibraryRecording{{}, {}, u"x"_s, u"x"_s, u"2026-04-06"_s, u"x"_s, 2, true}) ||
        !kanorive::test::MakeRecording(
            longBase,
            LibraryRecording{{}, {}, u"x"_s, u"x"_s, u"2026-04-06"_s, u"x"_s, kLongSeconds, true})) {
        std::fprintf(stderr, "ffmpeg could not make the recordings\n");
        return 1;
    }
    // The archive as the recorder writes it, oldest first; the first twenty recordings are the long ones.
    QFile archive(work.filePath(u"recorded.tsv"_s));
    archive.open(QIODevice::WriteOnly);
    std::vector<QString> relative;
    for (int i = 0; i < kRecordings; ++i) {
        const QDate day = QDate(2025, 4, 1).addDays(i / 3);
        const QString name =
            u"講座 %1/%2 Lesson %3.m4a"_s.arg(i % kSeries).arg(day.toString(Qt::ISODate)).arg(i);
        if (!TaggedCopy(i < kClients ? longBase : shortBase, folder + u'/' + name, i)) {
            std::fprintf(stderr, "TagLib could not tag copy %d\n", i);
            return 1;
        }
        relative.push_back(name);
        archive.write((ContentsId(i, day) + u"\t2026-04-01T00:00:00Z\t"_s + folder + u'/' + name +
                       u"\t講座 %1 入門編\t%2T06:00:00+09:00\tLesson %3\n"_s.arg(i % kSeries)
                           .arg(day.toString(Qt::ISODate))
                           .arg(i))
                          .toUtf8());
    }
    archive.close();

    QProcess serve;
    const auto serveStart = std::chrono::steady_clock::now();
    serve.start(
        QStringLiteral(KANORIVE_REC_EXECUTABLE),
        {u"serve"_s, u"--listen"_s, u"127.0.0.1:0"_s, u"-o"_s, folder, u"--archive"_s, archive.fileName()});
    QString base;
    QByteArray printed;
    const QDeadlineTimer started(60000);
    static const QRegularExpression kAddress(u"(http://\\S+/)"_s);
    while (base.isEmpty() && !started.hasExpired() && serve.state() != QProcess::NotRunning) {
        serve.waitForReadyRead(100);
        printed += serve.readAllStandardOutput();
        base = kAddress.match(QString::fromUtf8(printed)).captured(1);
    }
    if (base.isEmpty()) {
        std::fprintf(stderr, "kanorive-rec serve printed no address\n");
        return 1;
    }
    std::printf(
        "serve's start, reading the tags of every file, to its address: %.0f ms\n",
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - serveStart).count());
    // Its start read every file's tags; a first page after it only looks at them again.
    const QByteArray feed = Get(base + u"feed/all.xml"_s);
    const QByteArray page = Get(base);
    const QString seriesFeedPath = QString::fromUtf8(
        QRegularExpression(u"feed/[0-9a-f]+\\.xml"_s).match(QString::fromUtf8(page)).captured(0).toUtf8());
    const QByteArray seriesFeed = Get(base + seriesFeedPath);
    std::printf("library: %d recordings in %d series; feed of all %lld KB (%lld items), page %lld KB\n",
                kRecordings, kSeries, qlonglong(feed.size() / 1024), qlonglong(feed.count("<item>")),
                qlonglong(page.size() / 1024));
    if (feed.count("<item>") != kRecordings || page.isEmpty() || seriesFeed.isEmpty()) {
        std::fprintf(stderr, "the library is not all there\n");
        return 1;
    }

    // nginx sends the same bytes as static files, and the recordings from the same folder.
    const QString staticRoot = work.filePath(u"static"_s);
    QDir().mkpath(staticRoot + u"/feed"_s);
    for (const auto& [name, bytes] : {std::pair{u"/feed/all.xml"_s, feed}, std::pair{u"/index.html"_s, page},
                                      std::pair{QString(u"/"_s + seriesFeedPath), seriesFeed},
                                      std::pair{u"/probe.txt"_s, QByteArray("ok")}}) {
        QFile file(staticRoot + name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    QFile::link(folder, staticRoot + u"/library"_s);
    QProcess nginx;
    const int nginxPort = FreePort();
    if (!StartNginx(nginx, work.filePath(u"nginx"_s), staticRoot, nginxPort)) {
        std::fprintf(stderr, "nginx did not start: %s\n", nginx.readAllStandardError().constData());
        return 1;
    }
    const QString nginxBase = u"http://127.0.0.1:%1/"_s.arg(nginxPort);

    using kanorive::bench::Time;
    size_t answer = 0;
    bool same = true;
    for (int run = 0; run < kBuildRuns; ++run) {
        Time(
            "feed", [&] { return size_t(Get(base + u"feed/all.xml"_s).size()); }, &answer);
        same &= answer == size_t(feed.size());
        Time(
            "feed static", [&] { return size_t(Get(nginxBase + u"feed/all.xml"_s).size()); }, &answer);
        same &= answer == size_t(feed.size());
        Time(
            "series", [&] { return size_t(Get(base + seriesFeedPath).size()); }, &answer);
        Time(
            "series static", [&] { return size_t(Get(nginxBase + seriesFeedPath).size()); }, &answer);
        Time(
            "page", [&] { return size_t(Get(base).size()); }, &answer);
        same &= answer == size_t(page.size());
        Time(
            "page static", [&] { return size_t(Get(nginxBase + u"index.html"_s).size()); }, &answer);
        same &= answer == size_t(page.size());
    }
    std::printf("(ours / nginx sending the same bytes, fastest of %d; goal: ours under 50 ms)\n", kBuildRuns);
    kanorive::bench::PrintRatio("feed of all 1,000 recordings", "feed", "feed static");
    kanorive::bench::PrintRatio("feed of one series (40)", "series", "series static");
    kanorive::bench::PrintRatio("page with every recording", "page", "page static");
    const std::vector<double>& feeds = kanorive::bench::Timings()["feed"];
    const std::vector<double>& pages = kanorive::bench::Timings()["page"];
    std::printf("median: feed %.1f ms, page %.1f ms\n", kanorive::bench::Median(feeds),
                kanorive::bench::Median(pages));

    // Twenty clients at once, each its own long recording; the server's memory sampled meanwhile.
    std::vector<QString> ours;
    std::vector<QString> theirs;
    std::vector<QString> files;
    for (int i = 0; i < kClients; ++i) {
        const QDate day = QDate(2025, 4, 1).addDays(i / 3);
        const QByteArray id =
            QCryptographicHash::hash(ContentsId(i, day).toUtf8(), QCryptographicHash::Sha256)
                .toHex()
                .left(16);
        ours.push_back(base + u"audio/"_s + QString::fromLatin1(id) + u".m4a"_s);
        theirs.push_back(nginxBase + u"library/"_s +
                         QString::fromLatin1(QUrl::toPercentEncoding(relative[size_t(i)], "/")));
        files.push_back(folder + u'/' + relative[size_t(i)]);
    }
    const qint64 pid = serve.processId();
    std::atomic<bool> sampling{true};
    std::atomic<qint64> peakKb{ResidentKb(pid, "VmRSS:")};
    const qint64 beforeKb = peakKb;
    std::thread sampler([&] {
        while (sampling) {
            peakKb = std::max(peakKb.load(), ResidentKb(pid, "VmRSS:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    Downloads mine;
    Downloads nginxRun;
    double bestMine = 0;
    double bestNginx = 0;
    bool exact = true;
    for (int round = 0; round < 3; ++round) {
        mine = DownloadAtOnce(ours, files);
        nginxRun = DownloadAtOnce(theirs, files);
        exact &= mine.exact == kClients && nginxRun.exact == kClients;
        bestMine = std::max(bestMine, double(mine.bytes) / mine.seconds);
        bestNginx = std::max(bestNginx, double(nginxRun.bytes) / nginxRun.seconds);
    }
    sampling = false;
    sampler.join();
    std::printf("%d clients at once, %lld MB each round: exact bytes: ours %d of %d, nginx %d of %d\n",
                kClients, qlonglong(mine.bytes / 1000000), mine.exact, kClients, nginxRun.exact, kClients);
    std::printf("%-44s %7.0f MB/s / %7.0f MB/s = %5.2f  (best of 3 rounds)\n", "transfer rate: ours / nginx",
                bestMine / 1e6, bestNginx / 1e6, bestMine / bestNginx);
    std::printf(
        "server resident memory: %lld MB before, at most %lld MB while sending (peak of its life: %lld MB; "
        "goal under 60)\n",
        qlonglong(beforeKb / 1024), qlonglong(peakKb / 1024), qlonglong(ResidentKb(pid, "VmHWM:") / 1024));
    ::kill(pid_t(pid), SIGTERM);
    serve.waitForFinished(5000);
    ::kill(pid_t(nginx.processId()), SIGTERM);
    nginx.waitForFinished(5000);
    curl_global_cleanup();
    return same && exact ? 0 : 1;
}
