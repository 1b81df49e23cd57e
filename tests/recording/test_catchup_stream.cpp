// kanorive-rec recording catch-up streams of the shape the service serves now: a master playlist of variants,
// packed audio, AES-128 with the sequence number for IV. The real program against the loopback HTTPS server,
// ffmpeg's own packet hashes telling whether the audio is the variant's, packet for packet.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "support/CaseName.h"
#include "support/Hls.h"
#include "support/LoopbackServer.h"
#include "support/PackedAudioHls.h"
#include "support/Processes.h"
#include "support/TestCa.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::PrintTo;
using test::RunOutput;
using ::testing::HasSubstr;
using ::testing::Not;

// Length of each stream, and the last two digits of the end time in ServeEpisode: 12 gives
// 06:00:12. It therefore has to stay between 10 and 59.
constexpr int kSeconds = 12;
// The route includes the query, and its two ids are those Record asks for as PMMJ59J6N2/01. Change
// them together.
const QString kSeriesPath = u"/radio-api/app/v1/web/ondemand/series?site_id=PMMJ59J6N2&corner_site_id=01"_s;
const QString kTitle = u"まいにちフランス語 入門編 第1回"_s;

// Streams made once: "first24" lists 24k first, "last24" 48k first, "plain" is not encrypted.
class CatchUpStream : public ::testing::Test {
protected:
    // gtest calls this once for each suite built on the fixture, so RichestVariant and the others
    // each get their own set. `options` is carried from one stream to the next: last24 and plain
    // both list 48k first, and only plain is unencrypted and numbered from 0. Reordering the calls
    // changes the streams.
    static void SetUpTestSuite() {
        root_ = new QTemporaryDir;
        test::PackedAudioOptions options;
        options.seconds = kSeconds;
        first24_ = test::MakePackedAudioHls(Served(u"first24"_s), options);
        options.kilobitsPerSecond = {48, 24};
        last24_ = test::MakePackedAudioHls(Served(u"last24"_s), options);
        options.encrypted = false;
        options.firstSequence = 0;
        plain_ = test::MakePackedAudioHls(Served(u"plain"_s), options);
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }
    // The server's root is the same folder, so a file at Served("first24/x") is answered at
    // /first24/x. Inside the fixture this name hides test::Served, which makes a response for
    // setRoute.
    static QString Served(const QString& folder) { return QDir(root_->path()).filePath(folder); }

    // Each test has a server of its own, so routes and request counts start afresh. The streams on
    // disk are shared by the suite: a test alters what is served with setRoute and leaves the
    // files as they are.
    void SetUp() override {
        test::ServerOptions options;
        options.rootDir = root_->path();
        server = std::make_unique<test::LoopbackServer>(options);
    }

    // The series of one episode whose stream is at `path` on the server.
    void ServeEpisode(const QString& path) {
        // onair_date has no year. The start and end in aa_contents_id are the only place in this
        // answer that names 2026, which Target expects in the file name.
        const QJsonObject episode{
            {u"id"_s, 101},
            {u"program_title"_s, kTitle},
            {u"onair_date"_s, u"12月14日放送"_s},
            {u"stream_url"_s, QString(server->baseUrl() + path)},
            {u"aa_contents_id"_s,
             u"[radio]vod;%1;r2,130;101;2026-12-14T06:00:00+09:00_2026-12-14T06:00:%2+09:00"_s.arg(kTitle)
                 .arg(kSeconds)},
        };
        const QJsonObject series{{u"title"_s, u"まいにちフランス語"_s},
                                 {u"radio_broadcast"_s, u"R2"_s},
                                 {u"corner_name"_s, u"入門編"_s},
                                 {u"episodes"_s, QJsonArray{episode}}};
        server->setRoute(kSeriesPath, test::Served(QJsonDocument(series).toJson()));
    }

    // Runs the real program to its end, with `more` added after the common arguments. A test may
    // call it more than once; the runs then share the server, the output folder and the state
    // folder.
    RunOutput Record(const QStringList& more = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KANORIVE_API_HOST"_s, server->hostAndPort());
        // The loopback server speaks HTTPS with a test certificate, so the program needs this CA
        // file to accept it.
        env.insert(u"KANORIVE_CA_FILE"_s, test::TestCertificates().caFile);
        // State and configuration go below `work`, so the user's own are neither read nor changed,
        // and a test does not see what another recorded.
        env.insert(u"XDG_STATE_HOME"_s, work.filePath(u"state"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, work.filePath(u"config"_s));
        QProcess process;
        process.setProcessEnvironment(env);
        // The relative "-o out" resolves against this folder, which puts the recordings where
        // Target and FilesLeft look.
        process.setWorkingDirectory(work.path());
        process.start(QStringLiteral(KANORIVE_REC_EXECUTABLE),
                      QStringList{u"record"_s, u"--series"_s, u"PMMJ59J6N2/01"_s, u"-o"_s, u"out"_s} + more);
        EXPECT_TRUE(process.waitForFinished(120000));
        // After a crash exitCode() means nothing, so -1 stands in for it and matches neither the 0
        // nor the 1 the tests expect.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // The folder is the series title and the file name is the broadcast date and the episode
    // title: "out/まいにちフランス語/2026-12-14 まいにちフランス語 入門編 第1回.m4a".
    QString Target() const {
        return work.filePath(u"out/まいにちフランス語/2026-12-14 %1.m4a"_s.arg(kTitle));
    }

    // Every file the run left in the output folder.
    QStringList FilesLeft() const {
        QStringList files;
        // Hidden files are listed too, so a leftover under a dot name is caught. Empty folders do
        // not count, and a missing output folder gives an empty list.
        QDirIterator it(work.filePath(u"out"_s), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << it.next();
        }
        return files;
    }

    // Counts by a condition on the path, for checks over a group of files such as all those of the
    // 24k variant; requestsOf serves for one exact path.
    int Requests(const std::function<bool(const QString& path)>& which) const {
        int count = 0;
        for (const test::RequestRecord& r : server->requests()) {
            count += which(r.path) ? 1 : 0;
        }
        return count;
    }

    // A pointer, so that TearDownTestSuite can delete the folder when the suite ends and the next
    // suite can make a new one.
    static inline QTemporaryDir* root_ = nullptr;
    static inline test::PackedAudioStream first24_;
    static inline test::PackedAudioStream last24_;
    static inline test::PackedAudioStream plain_;
    QTemporaryDir work;
    std::unique_ptr<test::LoopbackServer> server;
};

struct VariantCase {
    const char* name;
    const char* folder;
    // Requests for serve.key in the whole run: 1 for an encrypted stream however many segments it
    // has, 0 for a plain one.
    int keyRequests;
};

class RichestVariant : public CatchUpStream, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(RichestVariant, IsRecordedPacketForPacketWithTheKeyFetchedOnce) {
    const QString folder = QString::fromLatin1(GetParam().folder);
    ServeEpisode(u"/"_s + folder + u"/index.m3u8"_s);
    const RunOutput run = Record();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The encoded packets are compared, not the files, so the title and other container data may
    // differ. Equal hashes also rule out a lost, repeated or re-encoded packet.
    EXPECT_EQ(test::AudioPacketsHash(Target()), test::AudioPacketsHash(Served(folder) + u"/whole_48k.m4a"_s));
    const test::ProbeResult probe = test::Probe(Target());
    EXPECT_EQ(probe.codec, u"aac"_s);
    EXPECT_EQ(probe.title, kTitle);
    // AAC comes in whole frames, so the length need not be exactly 12 seconds.
    EXPECT_NEAR(probe.durationSeconds, kSeconds, 0.2);
    EXPECT_EQ(server->requestsOf(u"/"_s + folder + u"/serve.key"_s), GetParam().keyRequests);
    // Neither the poorer variant's playlist nor one of its segments may be asked for, wherever the
    // master lists it.
    EXPECT_EQ(Requests([](const QString& path) { return path.contains(u"24k"_s); }), 0);
    EXPECT_EQ(FilesLeft(), QStringList{Target()});
}

INSTANTIATE_TEST_SUITE_P(Cases, RichestVariant,
                         ::testing::Values(VariantCase{"ListedAfterThePoorerOne", "first24", 1},
                                           VariantCase{"ListedBeforeThePoorerOne", "last24", 1},
                                           VariantCase{"NotEncrypted", "plain", 0}),
                         test::CaseName());

TEST_F(CatchUpStream, AKeyRotatedMidPlaylistDecryptsEachSegmentWithItsOwn) {
    // The plain segments again, those from the second on under a second key with an IV of its own.
    const QByteArray second = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    // `segments` is keyed by bit rate; these are the file names of the 48k variant.
    const QStringList& names = plain_.segments.at(48);
    // The first key has no IV, so the sequence number serves, which is 0 for the first segment.
    // Its URI is a path on the server while the second key's is a full address, so both forms get
    // resolved.
    QString playlist =
        u"#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:0\n"_s
        u"#EXT-X-KEY:METHOD=AES-128,URI=\"/plain/serve.key\"\n"_s;
    for (qsizetype i = 0; i < names.size(); ++i) {
        QFile source(Served(u"plain/"_s + names[i]));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray plain = source.readAll();
        // A key tag holds for the segments after it until the next one, so it has to be written
        // before the second segment's own lines.
        if (i == 1) {
            playlist +=
                u"#EXT-X-KEY:METHOD=AES-128,URI=\"https://localhost:%1/k2\",IV=0x%2\n"_s.arg(server->port())
                    .arg(u"0000000000000000000000000000002a"_s);
        }
        // Segment 0 is sealed with the first key and IV 0. All later ones use the second key and
        // IV 42, which is the 0x2a of the tag: a stated IV does not advance with the sequence
        // number. A program that kept counting would decrypt them wrongly.
        const QByteArray sealed = test::EncryptSegment(plain, i == 0 ? plain_.key : second, i == 0 ? 0 : 42);
        server->setRoute(u"/rotated/%1.aac"_s.arg(i), test::Served(sealed));
        playlist += u"#EXTINF:6,\n%1.aac\n"_s.arg(i);
    }
    server->setRoute(u"/k2"_s, test::Served(second));
    server->setRoute(u"/rotated/index.m3u8"_s, test::Served((playlist + u"#EXT-X-ENDLIST\n"_s).toUtf8()));
    ServeEpisode(u"/rotated/index.m3u8"_s);
    const RunOutput run = Record();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(test::AudioPacketsHash(Target()), test::AudioPacketsHash(Served(u"plain/whole_48k.m4a"_s)));
    // Several segments share this key, yet it is fetched once.
    EXPECT_EQ(server->requestsOf(u"/k2"_s), 1);
}

struct FaultCase {
    const char* name;
    // Runs before the recording and replaces one answer of the test's own server; the rest of
    // first24 is served as made.
    std::function<void(test::LoopbackServer& server, const test::PackedAudioStream& stream)> spoil;
    const char* reason;
    int keyRequests;  // of serve.key: 1 when the fault is not tried again
};

// A segment of valid blocks whose last byte is no PKCS#7 padding.
QByteArray BadlyPadded(const test::PackedAudioStream& stream) {
    // 64 bytes are four whole AES blocks, so the cipher adds a full block of padding and gives 80.
    // Cutting back to 64 leaves the zero byte as the last one decrypted, and PKCS#7 padding ends
    // in a value from 1 to 16.
    QByteArray plain(64, 'x');
    plain[63] = '\0';
    // 418 is the sequence number of the segment this replaces. The key and IV are therefore right,
    // and the padding is the only fault.
    const QByteArray sealed = test::EncryptSegment(plain, stream.key, 418);
    return sealed.left(64);  // without the block of padding the cipher added
}

class BrokenEncryption : public CatchUpStream, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BrokenEncryption, FailsWithTheReasonLeavingNothing) {
    GetParam().spoil(*server, first24_);
    ServeEpisode(u"/first24/index.m3u8"_s);
    const RunOutput run = Record();
    EXPECT_EQ(run.exitCode, 1);
    // The reason is looked for on standard output, not among the error messages.
    EXPECT_THAT(run.out.toStdString(), HasSubstr(GetParam().reason));
    EXPECT_EQ(server->requestsOf(u"/first24/serve.key"_s), GetParam().keyRequests);
    EXPECT_EQ(FilesLeft(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenEncryption,
    ::testing::Values(FaultCase{"AKeyOf15Bytes",
                                [](test::LoopbackServer& s, const test::PackedAudioStream& stream) {
                                    s.setRoute(u"/first24/serve.key"_s, test::Served(stream.key.left(15)));
                                },
                                "has 15 bytes, not 16", 1},
                      FaultCase{"AKeyAnswering404",
                                [](test::LoopbackServer& s, const test::PackedAudioStream&) {
                                    s.setRoute(u"/first24/serve.key"_s, test::Served("gone", 404));
                                },
                                "serve.key: HTTP 404", 1},
                      FaultCase{"ASegmentWithABadPad",
                                [](test::LoopbackServer& s, const test::PackedAudioStream& stream) {
                                    // Number 418 is the second segment, which is why the message
                                    // says 2 of 3. The good segments around it must not leave a
                                    // partial recording.
                                    s.setRoute(u"/first24/48k/segment418.aac"_s,
                                               test::Served(BadlyPadded(stream)));
                                },
                                "segment 2 of 3: it cannot be decrypted", 1}),
    test::CaseName());

TEST_F(CatchUpStream, SampleAesIsLeftToFfmpegOnTheChosenVariantsAddress) {
    QFile variant(Served(u"first24/index_48k.m3u8"_s));
    ASSERT_TRUE(variant.open(QIODevice::ReadOnly));
    // Only the method's name in the playlist changes; the segments are still sealed as AES-128. No
    // playable recording can be expected, so the test checks messages and requests and not the
    // exit code.
    server->setRoute(u"/first24/index_48k.m3u8"_s,
                     test::Served(variant.readAll().replace("METHOD=AES-128", "METHOD=SAMPLE-AES")));
    ServeEpisode(u"/first24/index.m3u8"_s);
    // --verbose is there for the messages checked below, and no retries are wanted as the attempt
    // may well fail.
    const RunOutput run = Record({u"--verbose"_s, u"--retries"_s, u"0"_s});
    const QString variantUrl = server->baseUrl() + u"/first24/index_48k.m3u8"_s;
    EXPECT_THAT(run.err.toStdString(),
                HasSubstr(u"ffmpeg fetches the stream itself: encrypted segments (SAMPLE-AES); it reads %1"_s
                              .arg(variantUrl)
                              .toStdString()));
    // ffmpeg has to be given the variant's address and not the master's: from a master it would
    // open the other variant's playlist as well, and the 24k check below would fail.
    EXPECT_THAT(run.err.toStdString(), HasSubstr(u"-i %1"_s.arg(variantUrl).toStdString()));
    EXPECT_EQ(Requests([](const QString& path) { return path.contains(u"24k"_s); }), 0);
}

TEST_F(CatchUpStream, FfmpegFetchingTheStreamItselfTakesTheRichestVariantToo) {
    ServeEpisode(u"/first24/index.m3u8"_s);
    // 0 segments at once turns the program's own fetcher off, so ffmpeg reads the stream, here
    // still encrypted with AES-128.
    const RunOutput run = Record({u"--segments-at-once"_s, u"0"_s});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(test::AudioPacketsHash(Target()), test::AudioPacketsHash(Served(u"first24/whole_48k.m4a"_s)));
    EXPECT_EQ(Requests([](const QString& path) { return path.contains(u"24k"_s); }), 0);
}

struct MasterCase {
    const char* name;
    // The first entry is the address the episode gives, so the order matters there.
    QList<std::pair<const char*, const char*>> playlists;  // path, the variant it names
    const char* reason;
};

class MasterLeadingNowhere : public CatchUpStream, public ::testing::WithParamInterface<MasterCase> {};

TEST_P(MasterLeadingNowhere, FailsAtOnceWithoutARetryOrAFile) {
    for (const auto& [path, variant] : GetParam().playlists) {
        // Each playlist is a master with a single variant. A relative name resolves against the
        // playlist's own path: "a.m3u8" in /m/a.m3u8 is that same playlist.
        server->setRoute(
            QString::fromLatin1(path),
            test::Served(QByteArray("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=48000\n") + variant + "\n"));
    }
    const QString first = QString::fromLatin1(GetParam().playlists.first().first);
    ServeEpisode(first);
    int runs = 0;
    // Whether the fetcher reads the segments or ffmpeg does.
    for (const QStringList& more : {QStringList{}, QStringList{u"--segments-at-once"_s, u"0"_s}}) {
        const RunOutput run = Record(more);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.out.toStdString(), HasSubstr(GetParam().reason));
        // The server outlives both runs, so the total is 1 after the first and 2 after the second.
        // A retry would raise it, and so would fetching the first playlist again before noticing
        // the loop.
        EXPECT_EQ(server->requestsOf(first), ++runs);
        // In the nested case the fourth master points at a real stream, which must not be reached.
        EXPECT_EQ(Requests([](const QString& path) { return path.startsWith(u"/first24/"_s); }), 0);
        EXPECT_EQ(FilesLeft(), QStringList());
    }
}

// In the nested case /m/1 to /m/4 are four masters in a row, one more than the limit of 3.
// MastersThreeDeepAreFollowed holds the other side of that limit, so a change to it concerns both.
INSTANTIATE_TEST_SUITE_P(Cases, MasterLeadingNowhere,
                         ::testing::Values(MasterCase{"NamingItself",
                                                      {{"/m/a.m3u8", "a.m3u8"}},
                                                      "names itself or a playlist above it"},
                                           MasterCase{"NamingAnAncestor",
                                                      {{"/m/a.m3u8", "b.m3u8"}, {"/m/b.m3u8", "/m/a.m3u8"}},
                                                      "names itself or a playlist above it"},
                                           MasterCase{"NestingDeeperThanThree",
                                                      {{"/m/1.m3u8", "2.m3u8"},
                                                       {"/m/2.m3u8", "3.m3u8"},
                                                       {"/m/3.m3u8", "4.m3u8"},
                                                       {"/m/4.m3u8", "/first24/index.m3u8"}},
                                                      "master playlists nested deeper than 3"}),
                         test::CaseName());

// /first24/index.m3u8 is itself a master, listing 24k and 48k, so it is the third level after /m/1
// and /m/2. The richest variant must still be chosen at that depth.
TEST_F(CatchUpStream, MastersThreeDeepAreFollowed) {
    server->setRoute(u"/m/1.m3u8"_s, test::Served("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n2.m3u8\n"));
    server->setRoute(u"/m/2.m3u8"_s,
                     test::Served("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n/first24/index.m3u8\n"));
    ServeEpisode(u"/m/1.m3u8"_s);
    const RunOutput run = Record();
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(test::AudioPacketsHash(Target()), test::AudioPacketsHash(Served(u"first24/whole_48k.m4a"_s)));
}

}  // namespace
}  // namespace kanorive
