// `kanorive-rec serve` with five years of recordings in its archive: 20,000 lines in 100 series (hard links
// of one small tagged file per series, so that tags cost little and the request path is what is measured;
// twenty of them long files of their own): how long the feed of everything, a series' feed and the page's
// first load take, against Debian's nginx sending the same bytes as static files (what an engineer would
// otherwise put in front of a folder of recordings: the difference is the cost of building them); how soon a
// recording added to the archive, or deleted from disk, shows and how long the first answer after it takes;
// then twenty clients downloading different recordings at once, each checked byte for byte against its file,
// the server's resident memory meanwhile, and the transfer rate against the same nginx serving the same
// files. One libcurl client for both. `bench_serve [KANORIVE_REC]` measures another build's program.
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
#include <functional>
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

// Recording numbers run from 0 to 19,999, and the name, date, series and contents id of each are
// all computed from its number.
constexpr int kRecordings = 20000;
// Recording i belongs to series i % kSeries, so each series holds 20,000 / 100 = 200 recordings.
// Main refuses to go on unless the series feed has exactly that many items.
constexpr int kSeries = 100;
// This is also how many long recordings MakeScene makes: numbers 0 to 19 are real copies, and
// those are the ones MeasureDownloads fetches. It must not exceed kRecordings.
constexpr int kClients = 20;
constexpr int kLongSeconds = 1500;  // 25 minutes, a lesson's length: about 6 MB at 32 kb/s
constexpr int kBuildRuns = 15;

// This is libcurl's write callback, called once for each piece of a body, hence the append.
// Returning anything but the full byte count would make libcurl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* into) {
    static_cast<QByteArray*>(into)->append(data, qsizetype(size * count));
    return size * count;
}

// One GET with its own handle: the body, or empty on any failure.
QByteArray Get(const QString& url) {
    // A fresh handle has no open connection to reuse, so every timing includes a TCP connect, for
    // both servers alike. It also lets the threads of DownloadAtOnce call this function without
    // sharing a handle.
    CURL* curl = curl_easy_init();
    QByteArray body;
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // The star turns off any proxy set in the environment, which would otherwise be asked for
    // these loopback addresses.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    long status = 0;
    // Redirects are not followed, so anything but a plain 200 counts as a failure. Clearing the
    // body keeps an error page from being taken for content; callers cannot tell a failure from an
    // empty answer.
    if (curl_easy_perform(curl) != CURLE_OK ||
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
        body.clear();
    }
    curl_easy_cleanup(curl);
    return body;
}

// Gives empty bytes when the file cannot be opened, which is why DownloadAtOnce tests for an empty
// body before it compares.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of `base` at `path` with tags of its own, so every file differs.
bool TaggedCopy(const QString& base, const QString& path, int i) {
    // QFile::copy neither creates directories nor overwrites, so the folder is made first and a
    // path that already exists makes the copy fail.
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
    // The album agrees with the series column of ArchiveLine: recording 105 and base file 5 both
    // give "講座 5 入門編".
    tag.setItem("\251alb", TagLib::StringList(TagLib::String(
                               u"講座 %1 入門編"_s.arg(i % kSeries).toStdString(), TagLib::String::UTF8)));
    // The angle brackets are characters that need escaping wherever this text is put into XML or
    // HTML. For i = 10 the comment is "講師 3 <第10回>", since 10 % 7 = 3.
    tag.setItem("\251cmt", TagLib::StringList(TagLib::String(
                               u"講師 %1 <第%2回>"_s.arg(i % 7).arg(i).toStdString(), TagLib::String::UTF8)));
    return file.save();
}

// The archive line, the audio address and the search for a new item in the feed all depend on this
// exact text, so each of them gets it from here. The number i appears twice, as the lesson and as
// 100000 + i, which makes every id different.
QString ContentsId(int i, const QDate& day) {
    const QString date = day.toString(u"yyyy-MM-dd"_s);
    // Each arg call replaces the lowest numbered mark left, and %3 stands twice, so the date fills
    // both times. No value put in contains a percent sign that a later call could mistake for a
    // mark.
    return u"[radio]vod;Lesson %1;r2,130;%2;%3T06:00:00+09:00_%3T06:15:00+09:00"_s.arg(i)
        .arg(100000 + i)
        .arg(date);
}

// Binds a loopback socket to port 0, reads back the port the kernel chose and closes the socket,
// so that nginx can bind the same number.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The braces zero the whole structure, and a sin_port left at 0 is what asks the kernel to
    // choose.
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
    // nginx does not create the folder of its error log, so it has to be there before the start.
    QDir().mkpath(prefix + u"/logs"_s);
    QFile conf(prefix + u"/nginx.conf"_s);
    conf.open(QIODevice::WriteOnly);
    // "daemon off" keeps nginx the direct child of this process, so that its process id is the one
    // to signal later. Logs, pid and temporary paths all lie under the prefix, so no system folder
    // is written. Started as root, nginx would hand its workers to an unprivileged user, who could
    // not enter the private temporary folder; hence the "user root" line in that case.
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
    // Closing flushes the text to disk before nginx reads it.
    conf.close();
    nginx.start(u"/usr/sbin/nginx"_s, {u"-p"_s, prefix, u"-c"_s, conf.fileName()});
    // Starting the process does not mean that it listens yet, so probe.txt is asked for every 50
    // ms, for up to ten seconds. StaticCopies must have written that file beforehand, or no answer
    // would ever count.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && nginx.state() != QProcess::NotRunning) {
        if (!Get(u"http://127.0.0.1:%1/probe.txt"_s.arg(port)).isEmpty()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Finds one line of /proc/PID/status and returns its number in kB, or -1 when the file or the
// field is missing. The field is passed with its colon: "VmRSS:" leaves "12345 kB" after trimming,
// and the part before the space is 12345.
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
    // Wall time from before the first thread starts until the last has finished, so the slowest
    // client sets it.
    double seconds = 0;
    qint64 bytes = 0;
    int exact = 0;  // clients whose bytes equal their file
};

// Every client fetches its own recording at once.
Downloads DownloadAtOnce(const std::vector<QString>& urls, const std::vector<QString>& files) {
    // Sized before any thread starts: each thread writes only its own element and the vector never
    // reallocates, so no lock is needed.
    std::vector<QByteArray> bodies(urls.size());
    std::vector<std::thread> clients;
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < urls.size(); ++i) {
        // The index is captured by value because the loop goes on changing it. The references stay
        // valid because all threads are joined before the function returns.
        clients.emplace_back([&, i] { bodies[i] = Get(urls[i]); });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    Downloads result;
    // The clock is read before the comparison below, so reading the files back from disk is not
    // counted as transfer time.
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (size_t i = 0; i < urls.size(); ++i) {
        result.bytes += bodies[i].size();
        // A failed download is empty and so is a file that cannot be read; without the first test
        // the two would pass as equal.
        result.exact += int(!bodies[i].isEmpty() && bodies[i] == FileBytes(files[i]));
    }
    return result;
}

// Recording i of the scene: about eleven a day over five years, series by series in turn.
QDate DayOf(int i) {
    // Integer division puts recordings 0 to 10 on 1 April 2021 and 11 on the next day. The last
    // one, 19,999, falls 1,818 days on, on 24 March 2026.
    return QDate(2021, 4, 1).addDays(i / 11);
}

QString RecordingName(int i) {
    // The slash gives each series a folder of its own: recording 123 is "講座 23/2021-04-12 Lesson
    // 123.m4a".
    return u"講座 %1/%2 Lesson %3.m4a"_s.arg(i % kSeries).arg(DayOf(i).toString(Qt::ISODate)).arg(i);
}

QString BasePath(const QTemporaryDir& work, int i) {
    // Recordings 5, 105 and 205 share one base file. The pattern has to match the one under which
    // MakeScene writes them.
    return work.filePath(u"bases/%1.m4a"_s.arg(i % kSeries));
}

QByteArray ArchiveLine(int i, const QString& path) {
    // Six columns separated by tabs: contents id, a fixed time, path, series, start and title. The
    // arg calls apply only to the last literal, so a percent sign in the path is never taken for a
    // mark.
    return (ContentsId(i, DayOf(i)) + u"\t2026-04-01T00:00:00Z\t"_s + path +
            u"\t講座 %1 入門編\t%2T06:00:00+09:00\tLesson %3\n"_s.arg(i % kSeries)
                .arg(DayOf(i).toString(Qt::ISODate))
                .arg(i))
        .toUtf8();
}

// Twenty clients at once, each its own long recording from ours and from nginx; the server's memory
// sampled meanwhile.
bool MeasureDownloads(QProcess& serve, const QString& base, const QString& nginxBase, const QString& folder,
                      const std::vector<QString>& relative) {
    std::vector<QString> ours;
    std::vector<QString> theirs;
    std::vector<QString> files;
    for (int i = 0; i < kClients; ++i) {
        // The audio address uses the first 16 hex digits of the SHA-256 of the contents id. The
        // server has to arrive at the same name, or every download here comes back empty.
        const QByteArray id =
            QCryptographicHash::hash(ContentsId(i, DayOf(i)).toUtf8(), QCryptographicHash::Sha256)
                .toHex()
                .left(16);
        ours.push_back(base + u"audio/"_s + QString::fromLatin1(id) + u".m4a"_s);
        // The names hold spaces and Japanese and must be percent-encoded, but the slash is exempt
        // because it separates the folders. "library/" is the link that StaticCopies made.
        theirs.push_back(nginxBase + u"library/"_s +
                         QString::fromLatin1(QUrl::toPercentEncoding(relative[size_t(i)], "/")));
        files.push_back(folder + u'/' + relative[size_t(i)]);
    }
    const qint64 pid = serve.processId();
    std::atomic<bool> sampling{true};
    // Starts from the memory before any download, so the peak can never be reported below that
    // figure.
    std::atomic<qint64> peakKb{ResidentKb(pid, "VmRSS:")};
    const qint64 beforeKb = peakKb;
    // The sampler uses only the process id, never the QProcess, which belongs to the main thread.
    // It is the only writer once it runs, so the separate load and store cannot lose a value.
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
    // Ours and nginx take turns, so a passing load on the machine touches both. The rates keep the
    // best round and `exact` must hold in all three, while the counts and bytes printed afterwards
    // are those of the last round.
    for (int round = 0; round < 3; ++round) {
        mine = DownloadAtOnce(ours, files);
        nginxRun = DownloadAtOnce(theirs, files);
        exact &= mine.exact == kClients && nginxRun.exact == kClients;
        bestMine = std::max(bestMine, double(mine.bytes) / mine.seconds);
        bestNginx = std::max(bestNginx, double(nginxRun.bytes) / nginxRun.seconds);
    }
    // The thread must be joined before its object goes out of scope, or the program would
    // terminate. After the join peakKb is final.
    sampling = false;
    sampler.join();
    std::printf("%d clients at once, %lld MB each round: exact bytes: ours %d of %d, nginx %d of %d\n",
                kClients, qlonglong(mine.bytes / 1000000), mine.exact, kClients, nginxRun.exact, kClients);
    std::printf("%-44s %7.0f MB/s / %7.0f MB/s = %5.2f  (best of 3 rounds)\n", "transfer rate: ours / nginx",
                bestMine / 1e6, bestNginx / 1e6, bestMine / bestNginx);
    // Samples 5 ms apart can miss a short spike, so the kernel's own high-water mark, VmHWM, is
    // printed too; it also covers the server's start. It has to be read before the signal below,
    // because a process that has ended reports no memory.
    std::printf(
        "server resident memory: %lld MB before, at most %lld MB while sending; peak of its life %lld MB "
        "(goal: 80 MB)\n",
        qlonglong(beforeKb / 1024), qlonglong(peakKb / 1024), qlonglong(ResidentKb(pid, "VmHWM:") / 1024));
    ::kill(pid_t(pid), SIGTERM);
    // The server is gone after this, so this measurement has to be the last one that needs it.
    serve.waitForFinished(5000);
    return exact;
}

// The library of five years as the recorder leaves it, with its archive oldest first: one small tagged file
// per series, hard-linked under each of its recordings' names, and the first twenty long files of their own.
bool MakeScene(const QTemporaryDir& work, const QString& folder, const QString& archivePath,
               std::vector<QString>& relative) {
    using kanorive::test::LibraryRecording;
    const QString shortBase = work.filePath(u"short.m4a"_s);
    const QString longBase = work.filePath(u"long.m4a"_s);
    std::printf("making the library: %d recordings in %d series, hard links of one tagged file a series\n",
                kRecordings, kSeries);
    if (!kanorive::test::MakeRecording(
            shortBase, LibraryRecording{{}, {}, u"x"_s, u"x"_s, u"2026-04-06"_s, u"x"_s, 2, true}) ||
        !kanorive::test::MakeRecording(
            longBase,
            LibraryRecording{{}, {}, u"x"_s, u"x"_s, u"2026-04-06"_s, u"x"_s, kLongSeconds, true})) {
        std::fprintf(stderr, "ffmpeg could not make the recordings\n");
        return false;
    }
    // The tagged bases must exist before the loop below, which links to them. Links share their
    // tags, so every short recording of series 5 carries the title "第5回 Lesson 5", whatever its
    // archive line says.
    for (int series = 0; series < kSeries; ++series) {
        if (!TaggedCopy(shortBase, work.filePath(u"bases/%1.m4a"_s.arg(series)), series)) {
            std::fprintf(stderr, "TagLib could not tag the file of series %d\n", series);
            return false;
        }
    }
    // Stays open through the loop; its destructor flushes and closes it on return, so the archive
    // is complete before the server starts.
    QFile archive(archivePath);
    archive.open(QIODevice::WriteOnly);
    for (int i = 0; i < kRecordings; ++i) {
        const QString name = RecordingName(i);
        QDir().mkpath(QFileInfo(folder + u'/' + name).absolutePath());
        // A long recording is a copy, so its tags can be its own. The rest are hard links, which
        // work only within one file system; the bases and the library both lie in the same
        // temporary folder.
        const bool made = i < kClients ? TaggedCopy(longBase, folder + u'/' + name, i)
                                       : ::link(QFile::encodeName(BasePath(work, i)).constData(),
                                                QFile::encodeName(folder + u'/' + name).constData()) == 0;
        if (!made) {
            std::fprintf(stderr, "could not make recording %d\n", i);
            return false;
        }
        // Kept in order of recording number, because MeasureDownloads uses relative[i] together
        // with the id of recording i.
        relative.push_back(name);
        archive.write(ArchiveLine(i, folder + u'/' + name));
    }
    return true;
}

// Lets the server choose its port and reads the address from its output; returns empty if none
// appears within two minutes or the process ends.
QString StartServe(QProcess& serve, const QString& program, const QString& folder, const QString& archive) {
    const auto serveStart = std::chrono::steady_clock::now();
    serve.start(program,
                {u"serve"_s, u"--listen"_s, u"127.0.0.1:0"_s, u"-o"_s, folder, u"--archive"_s, archive});
    QString base;
    QByteArray printed;
    const QDeadlineTimer started(120000);
    static const QRegularExpression kAddress(u"(http://\\S+/)"_s);
    // Output can arrive in pieces, so it is gathered and searched again each time. The pattern
    // wants a slash after the host, so an address cut off in the middle of its port does not
    // match. The result ends in that slash, and callers append paths directly.
    while (base.isEmpty() && !started.hasExpired() && serve.state() != QProcess::NotRunning) {
        serve.waitForReadyRead(100);
        printed += serve.readAllStandardOutput();
        base = kAddress.match(QString::fromUtf8(printed)).captured(1);
    }
    std::printf(
        "serve's start, reading the archive and the tags, to its address: %.0f ms\n",
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - serveStart).count());
    return base;
}

// What a browser's first visit fetches before any image: the page, its style and its script.
size_t FirstLoad(const QString& base, const QString& page) {
    // The three requests run one after another. A failed one adds nothing to the sum, so it shows
    // up as a size different from Sent::firstLoad. Our server gives the page at its root, so
    // `page` is empty there, and "index.html" for nginx.
    return size_t(Get(base + page).size() + Get(base + u"index.css"_s).size() +
                  Get(base + u"player.js"_s).size());
}

// Answers fetched once before the timing. They become nginx's static files and also supply the
// sizes that TimeRequests expects.
struct Sent {
    QByteArray feed;
    QByteArray seriesFeed;
    QString seriesFeedPath;
    size_t firstLoad = 0;
};

// The same bytes as static files for nginx, and the recordings through a link to their folder.
bool StaticCopies(const QString& root, const QString& base, const QString& folder, const Sent& sent) {
    QDir().mkpath(root + u"/feed"_s);
    for (const QString& name : {u"index.css"_s, u"player.js"_s}) {
        QFile file(root + u'/' + name);
        file.open(QIODevice::WriteOnly);
        file.write(Get(base + name));
    }
    // Every entry must be the same pair type for the list to compile, hence the explicit QString
    // around the joined path. The probe file is what StartNginx waits for.
    for (const auto& [name, bytes] :
         {std::pair{u"/feed/all.xml"_s, sent.feed}, std::pair{u"/index.html"_s, Get(base)},
          std::pair{QString(u"/"_s + sent.seriesFeedPath), sent.seriesFeed},
          std::pair{u"/probe.txt"_s, QByteArray("ok")}}) {
        QFile file(root + name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    return QFile::link(folder, root + u"/library"_s);
}

bool TimeRequests(const QString& base, const QString& nginxBase, const Sent& sent) {
    using kanorive::bench::Time;
    size_t answer = 0;
    bool same = true;
    // Each run asks ours and nginx in turn for the same thing. Only sizes are compared, which is
    // enough to notice a failed request, since that has size 0.
    for (int run = 0; run < kBuildRuns; ++run) {
        Time(
            "feed", [&] { return size_t(Get(base + u"feed/all.xml"_s).size()); }, &answer);
        same &= answer == size_t(sent.feed.size());
        Time(
            "feed static", [&] { return size_t(Get(nginxBase + u"feed/all.xml"_s).size()); }, &answer);
        same &= answer == size_t(sent.feed.size());
        Time(
            "series", [&] { return size_t(Get(base + sent.seriesFeedPath).size()); }, &answer);
        Time(
            "series static", [&] { return size_t(Get(nginxBase + sent.seriesFeedPath).size()); }, &answer);
        same &= answer == size_t(sent.seriesFeed.size());
        Time(
            "page", [&] { return FirstLoad(base, {}); }, &answer);
        same &= answer == sent.firstLoad;
        Time(
            "page static", [&] { return FirstLoad(nginxBase, u"index.html"_s); }, &answer);
        same &= answer == sent.firstLoad;
    }
    std::printf("(ours / nginx sending the same bytes, fastest of %d)\n", kBuildRuns);
    // Timings are looked up by the labels given to Time above, so the names must agree. At least
    // one run is needed, or there would be no smallest element to read.
    const double feed = *std::min_element(kanorive::bench::Timings()["feed"].begin(),
                                          kanorive::bench::Timings()["feed"].end());
    kanorive::bench::PrintRatio("feed of everything", "feed", "feed static");
    kanorive::bench::PrintRatio("feed of one series", "series", "series static");
    kanorive::bench::PrintRatio("page's first load (page, style, script)", "page", "page static");
    std::printf(
        "median: feed of everything %.1f ms, series feed %.1f ms, first load %.1f ms (fastest feed %.1f)\n",
        kanorive::bench::Median(kanorive::bench::Timings()["feed"]),
        kanorive::bench::Median(kanorive::bench::Timings()["series"]),
        kanorive::bench::Median(kanorive::bench::Timings()["page"]), feed);
    return same;
}

// Asks for `url` until `seen` holds of its answer, for up to five seconds: how long the first answer took
// and when `seen` first held, in ms since `since`; -1 when it never did.
std::pair<double, double> Until(const QString& url, const std::function<bool(const QByteArray&)>& seen,
                                std::chrono::steady_clock::time_point since) {
    // A negative value marks that no answer has been timed yet; only the first request sets it.
    double first = -1;
    // There is no pause between requests, so the moment found is accurate to about one request.
    // `seen` is tested before the time limit, so a late success returns its true time, even above
    // 5,000 ms, and the caller judges it.
    for (;;) {
        const auto asked = std::chrono::steady_clock::now();
        const QByteArray answer = Get(url);
        const auto now = std::chrono::steady_clock::now();
        if (first < 0) {
            first = std::chrono::duration<double, std::milli>(now - asked).count();
        }
        const double elapsed = std::chrono::duration<double, std::milli>(now - since).count();
        if (seen(answer)) {
            return {first, elapsed};
        }
        if (elapsed > 5000) {
            return {first, -1};
        }
    }
}

// A recording added to the archive as the recorder adds it, then deleted from disk: when each shows in the
// feed of everything.
bool MeasureChanges(const QTemporaryDir& work, const QString& folder, const QString& archivePath,
                    const QString& base) {
    // Gives 20,100, in series 0 and dated 2 April 2026. Number 20,000 would not do, because 20000
    // / 11 is 1818, the same day as the last recording.
    const int i = kRecordings + kSeries;  // newer than all
    const QString path = folder + u'/' + RecordingName(i);
    ::link(QFile::encodeName(BasePath(work, i)).constData(), QFile::encodeName(path).constData());
    // The id contains no character that XML escapes, so it can be looked for in the feed as it
    // stands.
    const QByteArray guid = ContentsId(i, DayOf(i)).toUtf8();
    QFile archive(archivePath);
    // Append keeps the 20,000 lines already there.
    archive.open(QIODevice::Append);
    // The clock starts before the write, and the close flushes the line to disk before the first
    // request asks for it.
    const auto added = std::chrono::steady_clock::now();
    archive.write(ArchiveLine(i, path));
    archive.close();
    const auto [firstAfterAdd, addSeen] = Until(
        base + u"feed/all.xml"_s, [&](const QByteArray& feed) { return feed.contains(guid); }, added);
    const auto deleted = std::chrono::steady_clock::now();
    // Removes only this name; the base file and its other links stay, and so does the archive
    // line. The server has to notice the missing file itself.
    QFile::remove(path);
    // A failed request gives an empty answer, which lacks the id as well, so it must not count as
    // the item having gone.
    const auto [firstAfterDelete, deleteSeen] = Until(
        base + u"feed/all.xml"_s,
        [&](const QByteArray& feed) { return !feed.isEmpty() && !feed.contains(guid); }, deleted);
    std::printf(
        "a line added to the archive: in the feed of everything after %.0f ms (goal: within 2 s); the first "
        "answer after it took %.1f ms (goal: 200 ms)\n",
        addSeen, firstAfterAdd);
    std::printf("its file deleted: out of the feed after %.0f ms; the first answer after it took %.1f ms\n",
                deleteSeen, firstAfterDelete);
    // A time of -1 means it was never seen and fails. The 200 ms goal for the first answer is only
    // printed and does not affect the result.
    return addSeen >= 0 && addSeen <= 2000 && deleteSeen >= 0 && deleteSeen <= 2000;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Done while there is only one thread, before DownloadAtOnce uses libcurl from many.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const QString program =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(KANORIVE_REC_EXECUTABLE);
    // Declared before both processes, so it is destroyed after them. On an early return each
    // QProcess destructor kills its child before the folder is deleted.
    QTemporaryDir work;
    const QString folder = work.filePath(u"library"_s);
    const QString archivePath = work.filePath(u"recorded.tsv"_s);
    std::vector<QString> relative;
    if (!MakeScene(work, folder, archivePath, relative)) {
        return 1;
    }
    QProcess serve;
    const QString base = StartServe(serve, program, folder, archivePath);
    if (base.isEmpty()) {
        std::fprintf(stderr, "kanorive-rec serve printed no address\n");
        return 1;
    }
    Sent sent;
    sent.feed = Get(base + u"feed/all.xml"_s);
    const QByteArray page = Get(base);
    // Takes the first series feed linked in the page, whichever series that is.
    sent.seriesFeedPath =
        QRegularExpression(u"feed/[0-9a-f]+\\.xml"_s).match(QString::fromUtf8(page)).captured(0);
    sent.seriesFeed = Get(base + sent.seriesFeedPath);
    sent.firstLoad = FirstLoad(base, {});
    std::printf(
        "library: %d recordings in %d series; feed of everything %lld KB (%lld items), series feed %lld KB "
        "(%lld items), first load %lld KB (page %lld KB)\n",
        kRecordings, kSeries, qlonglong(sent.feed.size() / 1024), qlonglong(sent.feed.count("<item>")),
        qlonglong(sent.seriesFeed.size() / 1024), qlonglong(sent.seriesFeed.count("<item>")),
        qlonglong(sent.firstLoad / 1024), qlonglong(page.size() / 1024));
    // Stops before any timing if the server did not pick up the whole library, since figures for a
    // partial one would mean nothing.
    if (sent.feed.count("<item>") == 0 || page.isEmpty() ||
        sent.seriesFeed.count("<item>") != kRecordings / kSeries) {
        std::fprintf(stderr, "the library is not all there\n");
        return 1;
    }
    const QString staticRoot = work.filePath(u"static"_s);
    // Must come before nginx starts, because StartNginx waits for the probe file written here.
    StaticCopies(staticRoot, base, folder, sent);
    QProcess nginx;
    const int nginxPort = FreePort();
    if (!StartNginx(nginx, work.filePath(u"nginx"_s), staticRoot, nginxPort)) {
        std::fprintf(stderr, "nginx did not start: %s\n", nginx.readAllStandardError().constData());
        return 1;
    }
    const QString nginxBase = u"http://127.0.0.1:%1/"_s.arg(nginxPort);
    // The order matters: the sizes in `sent` hold only until MeasureChanges alters the library,
    // and MeasureDownloads stops the server. Using &= rather than && lets each measurement run
    // even after an earlier one has failed.
    bool good = TimeRequests(base, nginxBase, sent);
    good &= MeasureChanges(work, folder, archivePath, base);
    good &= MeasureDownloads(serve, base, nginxBase, folder, relative);
    ::kill(pid_t(nginx.processId()), SIGTERM);
    // Waiting lets nginx finish with its files before the temporary folder is removed.
    nginx.waitForFinished(5000);
    curl_global_cleanup();
    return good ? 0 : 1;
}
