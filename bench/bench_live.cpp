// `kanorive-rec live watch` as it runs for months: the processor it takes while it waits for a programme and
// while it records two stations at once, against two plain `ffmpeg -i URL -c copy` runs recording the same
// live stream for the same time; and how soon after a programme's planned start its first byte is on disk,
// against how soon plain ffmpeg writes its first byte once started. The stream is made in real time by ffmpeg
// (1-s segments, a sliding playlist without an end) and served with the configuration and the day guides by
// the tests' loopback HTTPS server.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "support/Hls.h"
#include "support/LoopbackServer.h"
#include "support/TestCa.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kLeadSeconds = 14;       // from the watch's start to the programmes' start
constexpr int kProgrammeSeconds = 20;  // each programme's length

qint64 NowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// Processor seconds used so far by `pid` and its children: those it has now, and those it has reaped, which
// its own account holds.
double CpuSeconds(pid_t pid) {
    const auto ticks = [](pid_t of, pid_t* parent) -> double {
        QFile stat(u"/proc/%1/stat"_s.arg(of));
        if (!stat.open(QIODevice::ReadOnly)) {
            return -1;
        }
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (parent) {
            *parent = pid_t(fields.value(1).toInt());
        }
        // utime, stime, cutime, cstime
        return fields.value(11).toDouble() + fields.value(12).toDouble() + fields.value(13).toDouble() +
               fields.value(14).toDouble();
    };
    const double perTick = 1.0 / double(sysconf(_SC_CLK_TCK));
    std::map<pid_t, double> children;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t other = pid_t(entry.toInt(&number));
        pid_t parent = 0;
        if (number && other != pid) {
            const double used = ticks(other, &parent);
            if (parent == pid && used >= 0) {
                children[other] = used * perTick;
            }
        }
    }
    double total = std::max(0.0, ticks(pid, nullptr)) * perTick;
    for (const auto& [child, used] : children) {
        total += used;
    }
    return total;
}

// The first moment a file matching `pattern` below `folder` holds a byte, by polling every 5 ms until
// `untilMs`; 0 when none did.
qint64 FirstByteMs(const QString& folder, const QString& pattern, qint64 untilMs) {
    while (NowMs() < untilMs) {
        QDirIterator it(folder, {pattern}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            if (QFileInfo(it.next()).size() > 0) {
                return NowMs();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

QString Iso(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, 9 * 3600).toString(Qt::ISODate);
}

QJsonObject Day(const QString& service, const QString& id, const QString& name, qint64 startMs) {
    const QJsonObject programme{{u"id"_s, id},
                                {u"name"_s, name},
                                {u"startDate"_s, Iso(startMs)},
                                {u"endDate"_s, Iso(startMs + kProgrammeSeconds * 1000)}};
    return {{service, QJsonObject{{u"publication"_s, QJsonArray{programme}}}}};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    QTemporaryDir work;
    QDir(root.path()).mkpath(u"live"_s);
    QProcess producer;
    producer.start(u"ffmpeg"_s, kanorive::test::LiveHlsArguments(root.filePath(u"live/index.m3u8"_s), 120));
    kanorive::test::ServerOptions options;
    options.rootDir = root.path();
    kanorive::test::LoopbackServer server(options);
    const QString stream = server.baseUrl() + u"/live/index.m3u8"_s;
    server.setRoute(
        u"/radio/config/config_web.xml"_s,
        kanorive::test::Served(
            u"<radiru_config><stream_url><data><areajp>東京</areajp><area>tokyo</area><areakey>130</areakey>"
            u"<r1hls>%1</r1hls><fmhls>%1</fmhls></data></stream_url>"
            u"<url_program_noa>//api.nhk.jp/r7/pg/now/radio/{area}/now.json</url_program_noa>"
            u"<url_program_day>//api.nhk.jp/r7/pg/date/{service}/{area}/[YYYY-MM-DD].json</url_program_day>"
            u"</radiru_config>"_s.arg(stream)
                .toUtf8()));
    server.setRoute(u"/r7/pg/now/radio/130/now.json"_s, kanorive::test::Served("{}"));
    std::this_thread::sleep_for(std::chrono::seconds(4));  // a few segments in the playlist

    // The guides give whole seconds.
    const qint64 startMs = (NowMs() / 1000 + kLeadSeconds) * 1000;
    const QString today =
        QDateTime::currentDateTimeUtc().toOffsetFromUtc(9 * 3600).date().toString(Qt::ISODate);
    server.setRoute(
        u"/r7/pg/date/r1/130/%1.json"_s.arg(today),
        kanorive::test::Served(QJsonDocument(Day(u"r1"_s, u"r1-1"_s, u"一"_s, startMs)).toJson()));
    server.setRoute(
        u"/r7/pg/date/r3/130/%1.json"_s.arg(today),
        kanorive::test::Served(QJsonDocument(Day(u"r3"_s, u"r3-1"_s, u"二"_s, startMs)).toJson()));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KANORIVE_API_HOST"_s, server.hostAndPort());
    env.insert(u"KANORIVE_CA_FILE"_s, kanorive::test::TestCertificates().caFile);
    QProcess watch;
    watch.setProcessEnvironment(env);
    watch.setWorkingDirectory(work.path());
    watch.start(QStringLiteral(KANORIVE_REC_EXECUTABLE),
                {u"live"_s, u"watch"_s, u"."_s, u"-o"_s, u"out"_s, u"--no-archive"_s, u"--delay"_s, u"0"_s,
                 u"--margin"_s, u"0"_s, u"--retries"_s, u"0"_s});
    watch.waitForStarted();
    const pid_t pid = pid_t(watch.processId());

    // Waiting: from four seconds in (past reading the guides) to the programmes' start.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const double idleFrom = CpuSeconds(pid);
    const qint64 idleFromMs = NowMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(startMs - 200 - NowMs()));
    const double idleShare = (CpuSeconds(pid) - idleFrom) / (double(NowMs() - idleFromMs) / 1000.0);
    const double recordFrom = CpuSeconds(pid);
    const qint64 firstByte = FirstByteMs(work.filePath(u"out"_s), u".kanorive-*.ts"_s, startMs + 15000);
    const qint64 recordFromMs = NowMs();
    // Recording, to the programmes' end and the files' remux and tags after it.
    QString out;
    while (out.count(u"recorded  "_s) + out.count(u"failed    "_s) < 2 && NowMs() < startMs + 60000) {
        watch.waitForReadyRead(100);
        out += QString::fromUtf8(watch.readAllStandardOutput());
    }
    const double recordShare = (CpuSeconds(pid) - recordFrom) / (double(NowMs() - recordFromMs) / 1000.0);
    ::kill(pid, SIGTERM);
    watch.waitForFinished(15000);

    // The baseline: two plain ffmpeg runs copying the stream for the programme's length.
    QProcess baseline[2];
    const qint64 baselineStart = NowMs();
    for (int i = 0; i < 2; ++i) {
        baseline[i].setWorkingDirectory(work.path());
        baseline[i].start(u"ffmpeg"_s,
                          {u"-y"_s, u"-loglevel"_s, u"quiet"_s, u"-ca_file"_s,
                           kanorive::test::TestCertificates().caFile, u"-i"_s, stream, u"-c"_s, u"copy"_s,
                           u"-flush_packets"_s, u"1"_s, u"-f"_s, u"mpegts"_s, u"plain-%1.ts"_s.arg(i)});
    }
    const qint64 baselineFirst = FirstByteMs(work.path(), u"plain-*.ts"_s, baselineStart + 15000);
    double baselineCpu[2] = {0, 0};
    while (NowMs() < baselineStart + kProgrammeSeconds * 1000) {
        for (int i = 0; i < 2; ++i) {
            baselineCpu[i] = std::max(baselineCpu[i], CpuSeconds(pid_t(baseline[i].processId())));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (QProcess& run : baseline) {
        ::kill(pid_t(run.processId()), SIGTERM);
        run.waitForFinished(5000);
    }
    const double baselineShare =
        (baselineCpu[0] + baselineCpu[1]) / (double(NowMs() - baselineStart) / 1000.0);

    std::printf("recordings kept: %lld of 2\n", qlonglong(out.count(u"recorded  "_s)));
    std::printf("%-58s %6.3f%% of one core\n", "live watch waiting for a programme", 100 * idleShare);
    std::printf("%-58s %6.2f%% / %6.2f%% = %5.2f\n",
                "recording two stations: live watch and its ffmpeg / two ffmpeg", 100 * recordShare,
                100 * baselineShare, recordShare / baselineShare);
    std::printf("%-58s %6lld ms / %6lld ms\n", "first byte: after the planned start / after ffmpeg's start",
                qlonglong(firstByte ? firstByte - startMs : -1),
                qlonglong(baselineFirst ? baselineFirst - baselineStart : -1));
    producer.kill();
    producer.waitForFinished(5000);
    return out.count(u"recorded  "_s) == 2 ? 0 : 1;
}
