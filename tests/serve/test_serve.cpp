// kanorive-rec serve, the real program on loopback: its feeds read by a real feed parser, its audio fetched
// by curl as podcast apps and browsers fetch it, and the addresses that must lead nowhere.
#include <sys/stat.h>

#include <map>
#include <memory>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include "archive/RecordingTags.h"
#include "catalogue/ProgrammeNotes.h"
#include "support/CaseName.h"
#include "support/ServedLibrary.h"

namespace kanorive {
namespace {

using test::Curl;
using test::HttpAnswer;
using test::LibraryRecording;
using test::ServedLibrary;

// Starts the real program on a small library made for the test, then asks it over HTTP with curl
// and with a Python feed reader. Tests on the Served fixture share one running server and only
// read from it; the ServeLibrary tests each make a library of their own, because they change its
// files, its options or restart it. Addresses are mostly built here from hashed ids and not taken
// from the server's answers, so both sides have to agree on the hashing. The recordings below are
// in order of date, oldest first, and tests pick them by index, so a new one must not shift the
// others.
const std::vector<LibraryRecording>& Recordings() {
    static const std::vector<LibraryRecording> kRecordings{
        {u"EN_0406"_qs, u"ラジオ英会話/2026-04-06 Lesson 1.m4a"_qs, u"Lesson 1 挨拶"_qs, u"ラジオ英会話"_qs,
         u"2026-04-06"_qs, u"Greetings & <small talk>"_qs, 6, true},
        {u"EN_0407"_qs, u"ラジオ英会話/2026-04-07 Lesson 2.m4a"_qs, u"Lesson 2"_qs, u"ラジオ英会話"_qs,
         u"2026-04-07"_qs, u"Directions"_qs, 5, true},
        {u"FR_0408"_qs, u"まいにちフランス語/2026-04-08 Leçon 1.m4a"_qs, u"Leçon 1"_qs,
         u"まいにちフランス語"_qs, u"2026-04-08"_qs, QString(), 4, false},
    };
    return kRecordings;
}

// The script fetches the address itself and prints what the parser made of it as JSON. A run that
// fails or prints nothing comes back as an empty object, so a caller should check for the items it
// expects before trusting that something is absent.
QJsonObject ReadFeed(const QString& url) {
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(KANORIVE_SOURCE_DIR "/tests/serve/read_feed.py"), url});
    reader.waitForFinished(60000);
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

// The id is the first 16 hex digits of the SHA-256 of the UTF-8 text, that is 8 of its 32 bytes.
// It has to follow the server's own rule: if the two drifted apart, the tests that expect 200
// would fail, and those that expect 404 for a listed file would pass for the wrong reason.
QString IdOf(const QString& contentsId) {
    return QString::fromLatin1(
        QCryptographicHash::hash(contentsId.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

// The address, after the site's, of the feed of the series its album tag names.
QString FeedPathOf(const QString& series) {
    // A series name goes through the same hash as a content id.
    return u"feed/"_qs + IdOf(series) + u".xml"_qs;
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One library for the tests that only read: three recordings in two series, and what must never be served:
// a link out of the folder, a recording outside it, a file that is no recording.
class Served : public ::testing::Test {
protected:
    // Runs once for each suite, and the fixtures derived from this one inherit it, so each of
    // their suites gets a fresh library and server. The forbidden files are made and listed before
    // Serve, so the server knows them from its start.
    static void SetUpTestSuite() {
        library = std::make_unique<ServedLibrary>(Recordings());
        // The path is left empty because the file goes to an explicit place outside the folder.
        const LibraryRecording secret{
            u"SECRET"_qs, QString(), u"Secret"_qs, u"Elsewhere"_qs, u"2026-04-09"_qs, QString(), 3, false};
        test::MakeRecording(library->Outside() + u"/secret.m4a"_qs, secret);
        // The same outside file is listed twice, through a link that lies in the folder and by its
        // real path, so neither way round the folder's boundary goes untested.
        QFile::link(library->Outside() + u"/secret.m4a"_qs, library->Folder() + u"/link.m4a"_qs);
        library->List(u"LINKED"_qs, library->Folder() + u"/link.m4a"_qs);
        library->List(u"OUTSIDE"_qs, library->Outside() + u"/secret.m4a"_qs);
        // This one is inside the folder, listed and named like a recording, so only its content
        // can rule it out.
        QFile notes(library->Folder() + u"/notes.m4a"_qs);
        notes.open(QIODevice::WriteOnly);
        notes.write("not a recording\n");
        notes.close();
        library->List(u"NOTES"_qs, notes.fileName());
        base = library->Serve({u"--listen"_qs, u"127.0.0.1:0"_qs});
    }
    static void TearDownTestSuite() { library.reset(); }

    // The check is here and not in the suite's setup because a fatal failure in SetUp keeps the
    // test's body from running, so no test goes on with an empty address.
    void SetUp() override { ASSERT_FALSE(base.isEmpty()) << "kanorive-rec serve printed no address"; }

    // The base ends in a slash, so what is added to it starts without one.
    static QString AudioUrl(const QString& contentsId) {
        return base + u"audio/"_qs + IdOf(contentsId) + u".m4a"_qs;
    }

    // Static because the suite's setup is static; the derived fixtures use these same two
    // variables, one suite after another.
    static std::unique_ptr<ServedLibrary> library;
    static QString base;
};

std::unique_ptr<ServedLibrary> Served::library;
QString Served::base;

TEST_F(Served, TheFeedOfEveryRecordingReadsInAFeedParserWithEachEpisodesTagsAndEnclosure) {
    const QJsonObject feed = ReadFeed(base + u"feed/all.xml"_qs);
    ASSERT_FALSE(feed.isEmpty());
    // The parser sets this flag when the feed is not well formed, even if it could still read it.
    EXPECT_FALSE(feed[u"bozo"].toBool()) << feed[u"error"].toString().toStdString();
    EXPECT_EQ(feed[u"language"].toString(), u"ja"_qs);
    EXPECT_EQ(feed[u"author"].toString(), u"NHK R2"_qs);
    EXPECT_TRUE(feed[u"image"].toString().startsWith(base + u"art/"_qs));
    const QJsonArray items = feed[u"items"].toArray();
    ASSERT_EQ(items.size(), 3) << "only the recordings under the folder, newest first";
    // Maps the feed's order to the list's: item 0 is the recording of 8 April, which is index 2.
    const std::vector<int> newestFirst{2, 1, 0};
    for (int i = 0; i < 3; ++i) {
        const LibraryRecording& recording = Recordings()[size_t(newestFirst[size_t(i)])];
        const QJsonObject item = items[i].toObject();
        EXPECT_EQ(item[u"title"].toString(), recording.title);
        EXPECT_EQ(item[u"guid"].toString(), recording.contentsId);
        // The content id is only an identifier, so the feed must not present it as an address to
        // open.
        EXPECT_FALSE(item[u"guidislink"].toBool());
        const QJsonArray published = item[u"published_parsed"].toArray();  // in UTC: 00:00 in Japan
        ASSERT_EQ(published.size(), 6);
        // Midnight in Japan is 15:00 UTC on the day before: a recording dated 2026-04-06 has to
        // read "2026-04-05 15". Month and day are padded to two digits to match the date's text.
        EXPECT_EQ(QStringLiteral("%1-%2-%3 %4")
                      .arg(published[0].toInt())
                      .arg(published[1].toInt(), 2, 10, QChar(u'0'))
                      .arg(published[2].toInt(), 2, 10, QChar(u'0'))
                      .arg(published[3].toInt()),
                  QDate::fromString(recording.date, Qt::ISODate).addDays(-1).toString(u"yyyy-MM-dd"_qs) +
                      u" 15"_qs);
        EXPECT_EQ(item[u"duration"].toString(), QString::number(recording.seconds));
        // The parser has already undone the XML escaping, and what is left is HTML, so the text
        // must still be escaped once, as in "Greetings &amp; &lt;small talk&gt;".
        EXPECT_EQ(item[u"description"].toString(), recording.subTitle.toHtmlEscaped())
            << "HTML, shown as the text";
        // An item without a picture of its own has to leave the field out, not borrow another
        // picture.
        EXPECT_EQ(item[u"image"].toString().isEmpty(), !recording.art);
        if (recording.art) {
            const HttpAnswer art = Curl(item[u"image"].toString());
            EXPECT_EQ(art.status, 200);
            EXPECT_EQ(art.Header("Content-Type"), "image/jpeg");
            // These are the bytes a JPEG file starts with, so the type is proved by content as
            // well as by header.
            EXPECT_TRUE(art.body.startsWith("\xFF\xD8\xFF"));
        }
        const QJsonArray enclosures = item[u"enclosures"].toArray();
        ASSERT_EQ(enclosures.size(), 1);
        const QJsonObject enclosure = enclosures[0].toObject();
        EXPECT_EQ(enclosure[u"type"].toString(), u"audio/mp4"_qs);
        // The length is announced in the feed before the file is fetched, so it has to equal the
        // size on disk exactly.
        EXPECT_EQ(enclosure[u"length"].toString(),
                  QString::number(QFileInfo(library->PathOf(recording)).size()));
        // The address is used just as the feed gives it, which proves that a podcast app can
        // follow it.
        const HttpAnswer audio = Curl(enclosure[u"href"].toString());
        EXPECT_EQ(audio.status, 200);
        EXPECT_TRUE(audio.body == FileBytes(library->PathOf(recording)))
            << "the enclosure is the file's bytes";
    }
}

TEST_F(Served, EachSeriesHasAFeedOfItsOwnAndAQrCodeOfItsAddressOnThePage) {
    const HttpAnswer page = Curl(base);
    ASSERT_EQ(page.status, 200);
    // Sixteen hex digits match the series' feeds only; feed/all.xml is left out.
    static const QRegularExpression kFeed(u"href=\"(feed/[0-9a-f]{16}\\.xml)\""_qs);
    QStringList feeds;
    for (const QRegularExpressionMatch& match : kFeed.globalMatch(QString::fromUtf8(page.body))) {
        feeds.append(match.captured(1));
    }
    // The page may link a feed more than once, and each is to be read once.
    feeds.removeDuplicates();
    ASSERT_EQ(feeds.size(), 2);
    // Summed over both feeds, 2 + 1 = 3: no recording is lost, and none is counted in two series.
    int items = 0;
    for (const QString& feed : feeds) {
        const QJsonObject read = ReadFeed(base + feed);
        EXPECT_FALSE(read[u"bozo"].toBool());
        EXPECT_TRUE(read[u"title"].toString() == u"ラジオ英会話"_qs ||
                    read[u"title"].toString() == u"まいにちフランス語"_qs);
        items += int(read[u"items"].toArray().size());
        const QString qr = feed;
        // The address of the code follows from the feed's: feed/<id>.xml becomes qr/<id>.svg.
        const HttpAnswer svg =
            Curl(base + QString(qr).replace(u"feed/"_qs, u"qr/"_qs).replace(u".xml"_qs, u".svg"_qs));
        EXPECT_EQ(svg.status, 200);
        EXPECT_EQ(svg.Header("Content-Type"), "image/svg+xml");
        EXPECT_TRUE(svg.body.startsWith("<svg ") && svg.body.contains("<path"));
    }
    EXPECT_EQ(items, 3);
    EXPECT_TRUE(page.body.contains("Lesson 1 挨拶") &&
                page.body.contains("Greetings &amp; &lt;small talk&gt;"));
    EXPECT_FALSE(page.body.contains("Secret")) << "nothing from outside the folder";
}

// One request for the first recording and what must come back. The arguments may also hold {etag}
// and {modified}, which are known only once the server has been asked.
struct RangeCase {
    const char* name;
    QStringList curl;  // {size} stands for the file's size
    int status;
    qint64 first;  // of the bytes expected, -1: none
    // -1 stands for everything from the first byte to the end of the file; it is of use only when
    // bytes are expected.
    qint64 length;
    // Here {size} and {last} are filled in, and an empty text means that the answer must not carry
    // the header.
    const char* contentRange;
};

class AudioRanges : public Served, public ::testing::WithParamInterface<RangeCase> {};
using test::PrintTo;

TEST_P(AudioRanges, AnswerAsPodcastAppsAndBrowsersAsk) {
    const RangeCase& c = GetParam();
    const QString path = library->PathOf(Recordings()[0]);
    const QByteArray bytes = FileBytes(path);
    const qint64 size = bytes.size();
    // A request for the headers alone supplies the current tag and date, which the conditional
    // rows then send back.
    const HttpAnswer first = Curl(AudioUrl(Recordings()[0].contentsId), {u"-I"_qs});
    QStringList arguments;
    // Copied on purpose, since replace changes the string in place and the row must stay as it is.
    for (QString argument : c.curl) {
        arguments << argument.replace(u"{size}"_qs, QString::number(size))
                         .replace(u"{etag}"_qs, QString::fromLatin1(first.Header("ETag")))
                         .replace(u"{modified}"_qs, QString::fromLatin1(first.Header("Last-Modified")));
    }
    const HttpAnswer answer = Curl(AudioUrl(Recordings()[0].contentsId), arguments);
    EXPECT_EQ(answer.status, c.status);
    // The file's size is not fixed in the table: for the row that starts at 1000, a file of 5000
    // bytes would give 5000 - 1000 = 4000.
    const qint64 length = c.length < 0 ? size - c.first : c.length;
    if (c.first >= 0) {
        EXPECT_TRUE(answer.body == bytes.mid(c.first, length)) << answer.body.size() << " bytes";
    } else {
        EXPECT_TRUE(answer.body.isEmpty());
    }
    // With 5000 bytes, "bytes 1000-{last}/{size}" becomes "bytes 1000-4999/5000", the last
    // position being one less than the size.
    EXPECT_EQ(answer.Header("Content-Range"), QString::fromLatin1(c.contentRange)
                                                  .replace(u"{size}"_qs, QString::number(size))
                                                  .replace(u"{last}"_qs, QString::number(size - 1))
                                                  .toLatin1());
    if (c.status != 304 && c.status != 416) {
        // A request for the headers alone expects no bytes and still has to announce the full
        // size, which is why a negative first selects the size here.
        EXPECT_EQ(answer.Header("Content-Length").toLongLong(), c.first < 0 ? size : length);
        EXPECT_EQ(answer.Header("Accept-Ranges"), "bytes");
    }
    // Checked for every row, so the 304 and 416 answers have to carry the tag as well.
    EXPECT_FALSE(answer.Header("ETag").isEmpty());
}

// Ranges are honoured one at a time: two in one request get the whole file with 200, and so does a
// range whose If-Range tag is no longer the file's, because a part of a changed file would not fit
// what the client holds. Asking from {size} is one past the last byte, hence 416. With -I curl
// prints the headers as its output, so that row sends the output to /dev/null to leave the body
// empty.
INSTANTIATE_TEST_SUITE_P(
    Served, AudioRanges,
    ::testing::Values(
        RangeCase{"WholeFile", {}, 200, 0, -1, ""},
        RangeCase{"HeadSendsTheLengthAlone", {u"-I"_qs, u"-o"_qs, u"/dev/null"_qs}, 200, -1, 0, ""},
        RangeCase{"FirstHundredBytes", {u"-r"_qs, u"0-99"_qs}, 206, 0, 100, "bytes 0-99/{size}"},
        RangeCase{"FromAnOffsetToTheEnd", {u"-r"_qs, u"1000-"_qs}, 206, 1000, -1, "bytes 1000-{last}/{size}"},
        RangeCase{"PastTheEndIsUnsatisfiable", {u"-r"_qs, u"{size}-"_qs}, 416, -1, 0, "bytes */{size}"},
        RangeCase{"SeveralRangesGetTheWholeFile", {u"-r"_qs, u"0-9,20-29"_qs}, 200, 0, -1, ""},
        RangeCase{"SameEtagIsNotModified", {u"-H"_qs, u"If-None-Match: {etag}"_qs}, 304, -1, 0, ""},
        RangeCase{"NotModifiedSince", {u"-H"_qs, u"If-Modified-Since: {modified}"_qs}, 304, -1, 0, ""},
        RangeCase{"OtherEtagGetsTheFile", {u"-H"_qs, u"If-None-Match: \"other\""_qs}, 200, 0, -1, ""},
        RangeCase{"StaleIfRangeGetsTheWholeFile",
                  {u"-r"_qs, u"0-99"_qs, u"-H"_qs, u"If-Range: \"old\""_qs},
                  200,
                  0,
                  -1,
                  ""}),
    test::CaseName());

TEST_F(Served, TheLastBytesAreTheFilesEnd) {
    const QByteArray bytes = FileBytes(library->PathOf(Recordings()[1]));
    // The header is written out by hand, so the suffix form reaches the server exactly as shown.
    const HttpAnswer answer = Curl(AudioUrl(Recordings()[1].contentsId), {u"-H"_qs, u"Range: bytes=-500"_qs});
    EXPECT_EQ(answer.status, 206);
    EXPECT_TRUE(answer.body == bytes.right(500));
    // For a file of 20000 bytes this reads "bytes 19500-19999/20000".
    EXPECT_EQ(answer.Header("Content-Range"), QStringLiteral("bytes %1-%2/%3")
                                                  .arg(bytes.size() - 500)
                                                  .arg(bytes.size() - 1)
                                                  .arg(bytes.size())
                                                  .toLatin1());
}

// One address that must lead nowhere. The rows are built before any library exists, so folders and
// ids stand in them as placeholders, {linked}, {outsideId}, {notes} and {recorded} among them, and
// the test fills them in.
struct PathCase {
    const char* name;
    QString path;  // after the site's address; {folder} and {outside} stand for those folders
};

class AddressesOutsideTheLibrary : public Served, public ::testing::WithParamInterface<PathCase> {};

TEST_P(AddressesOutsideTheLibrary, GetNotFound) {
    QString path = GetParam().path;
    path.replace(u"{folder}"_qs, library->Folder()).replace(u"{outside}"_qs, library->Outside());
    // These ids are hashed as the server would hash them, so the request reaches a listed entry
    // and the refusal comes from where the file is or what it holds.
    path.replace(u"{linked}"_qs, IdOf(u"LINKED"_qs)).replace(u"{outsideId}"_qs, IdOf(u"OUTSIDE"_qs));
    path.replace(u"{notes}"_qs, IdOf(u"NOTES"_qs))
        .replace(u"{recorded}"_qs, IdOf(Recordings()[0].contentsId));
    // The case's own escapes are sent as written: the encoding always escapes '%' too.
    const QString sent = QString::fromLatin1(QUrl::toPercentEncoding(path, "/")).replace(u"%25"_qs, u"%"_qs);
    // The path brings its own leading slash, so the base gives up its last one. Without
    // --path-as-is curl would fold "/../" away before sending, and the rows with dots would test
    // nothing.
    const HttpAnswer answer = Curl(base.chopped(1) + sent, {u"--path-as-is"_qs});
    EXPECT_EQ(answer.status, 404) << answer.headers.toStdString();
    // Looks for the title of the outside recording and for the text an /etc/passwd file normally
    // starts with, in case the status is right but the body is not.
    EXPECT_FALSE(answer.body.contains("Secret") || answer.body.contains("root:"));
}

// The rows come in groups: climbing out with dots, naming a file by its path, ids that are listed
// but not servable, ids nobody has, and good addresses with something added. In the last group the
// part before the addition is served with 200 elsewhere in these tests, so an address has to match
// to its very end, encoded zeros and line breaks included.
INSTANTIATE_TEST_SUITE_P(
    Served, AddressesOutsideTheLibrary,
    ::testing::Values(PathCase{"DotDot", u"/../../../../etc/passwd"_qs},
                      PathCase{"EncodedDotDot", u"/%2e%2e%2f%2e%2e%2fetc%2fpasswd"_qs},
                      PathCase{"DotDotInAnAddress", u"/audio/../../../etc/passwd"_qs},
                      PathCase{"AbsolutePath", u"/etc/passwd"_qs},
                      PathCase{"DoubleSlashAbsolutePath", u"//etc/passwd"_qs},
                      PathCase{"RecordingByItsPath", u"{folder}/ラジオ英会話/2026-04-06 Lesson 1.m4a"_qs},
                      PathCase{"FileOutsideByItsPath", u"{outside}/secret.m4a"_qs},
                      PathCase{"LinkOutOfTheFolder", u"/audio/{linked}.m4a"_qs},
                      PathCase{"ListedFileOutsideTheFolder", u"/audio/{outsideId}.m4a"_qs},
                      PathCase{"ListedFileThatIsNoRecording", u"/audio/{notes}.m4a"_qs},
                      PathCase{"UnknownRecording", u"/audio/0123456789abcdef.m4a"_qs},
                      PathCase{"UnknownSeriesFeed", u"/feed/0123456789abcdef.xml"_qs},
                      PathCase{"ArtOfALinkOut", u"/art/{linked}.jpg"_qs},
                      PathCase{"RecordingFollowedByAnEncodedZero", u"/audio/{recorded}.m4a%00.txt"_qs},
                      PathCase{"FeedFollowedByAnEncodedLineBreak", u"/feed/all.xml%0a"_qs},
                      PathCase{"FeedFollowedByAnEncodedCarriageReturnAndLineBreak",
                               u"/feed/all.xml%0d%0a"_qs},
                      PathCase{"PageFileFollowedByAnEncodedZero", u"/player.js%00"_qs},
                      PathCase{"FeedWithASlashAfterIt", u"/feed/all.xml/"_qs},
                      PathCase{"RecordingWithAnEncodedZeroInItsId", u"/audio/%00{recorded}.m4a"_qs}),
    test::CaseName());

TEST_F(Served, ARequestNamingAnotherHostThanLoopbackGetsNotFound) {
    // A page elsewhere whose name was pointed at 127.0.0.1 reads nothing of the library.
    EXPECT_EQ(Curl(base, {u"-H"_qs, u"Host: attacker.example:8123"_qs}).status, 404);
    // The counterpart to the refusal above: the same request under a name of the server's own is
    // answered.
    EXPECT_EQ(Curl(base, {u"-H"_qs, u"Host: localhost"_qs}).status, 200);
}

struct HostCase {
    const char* name;
    QString host;  // the Host header sent, {port} for the server's; empty: none sent
    int status;
};

class HostNames : public Served, public ::testing::WithParamInterface<HostCase> {};

// A page elsewhere whose name it makes resolve to 127.0.0.1 reads nothing of the library, whatever the name
// looks like; the server's own names are served with or without a port (a tunnel's may differ).
TEST_P(HostNames, OnLoopbackOnlyTheServersOwnAreServed) {
    const HostCase& c = GetParam();
    QString host = c.host;
    // The server chose its port when it started, so the row can only refer to it.
    host.replace(u"{port}"_qs, QString::number(QUrl(base).port()));
    // curl drops a header that is given without a value, which is how a request with no Host is
    // made; HTTP/1.0 is used because HTTP/1.1 requires the header.
    const QStringList arguments = host.isEmpty() ? QStringList{u"--http1.0"_qs, u"-H"_qs, u"Host:"_qs}
                                                 : QStringList{u"-H"_qs, u"Host: "_qs + host};
    const HttpAnswer answer = Curl(base + u"feed/all.xml"_qs, arguments);
    EXPECT_EQ(answer.status, c.status);
    // Each recording's title, or nearly so, holds a word to look for here, so a refusal that still
    // printed the feed would be noticed.
    if (c.status == 404) {
        EXPECT_FALSE(answer.body.contains("Lesson"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Served, HostNames,
    ::testing::Values(HostCase{"OtherSite", u"attacker.example:{port}"_qs, 404},
                      HostCase{"OtherSiteWithATrailingDot", u"evil.example.:{port}"_qs, 404},
                      HostCase{"OtherSiteWithAnUnderscore", u"a_b.evil.example"_qs, 404},
                      HostCase{"OtherSiteInBrackets", u"[evil.example]:{port}"_qs, 404},
                      HostCase{"LocalhostWithATrailingDot", u"localhost.:{port}"_qs, 404},
                      HostCase{"NameThatHoldsTheAddress", u"127.0.0.1.nip.example:{port}"_qs, 404},
                      HostCase{"AnotherLoopbackAddress", u"127.0.0.2:{port}"_qs, 404},
                      HostCase{"TwoHostsInOne", u"127.0.0.1:{port}, attacker.example"_qs, 404},
                      HostCase{"Address", u"127.0.0.1:{port}"_qs, 200},
                      HostCase{"AddressWithoutThePort", u"127.0.0.1"_qs, 200},
                      HostCase{"Localhost", u"localhost:{port}"_qs, 200},
                      HostCase{"LocalhostInCapitals", u"LOCALHOST"_qs, 200},
                      HostCase{"IPv6Loopback", u"[::1]:{port}"_qs, 200},
                      HostCase{"AnotherPortThroughATunnel", u"localhost:9000"_qs, 200},
                      HostCase{"NoneFromAnHttp10Client", QString(), 200}),
    test::CaseName());

// The address it listens on is one of its own names too; the rest are refused on IPv6 as on IPv4.
TEST(ServeLibrary, ServesItsListenAddressAsItsOwnHostOnIPv4AndIPv6) {
    ServedLibrary library(Recordings());
    for (const QString& listen : {u"127.0.0.2:0"_qs, u"[::1]:0"_qs}) {
        const QString base = library.Serve({u"--listen"_qs, listen});
        ASSERT_FALSE(base.isEmpty()) << listen.toStdString();
        // The authority is the host with its port, and an IPv6 address keeps its brackets in it,
        // as a Host header needs.
        const QString own = QUrl(base).authority();
        // The -g option stops curl from reading the brackets of an IPv6 address as a pattern to
        // expand.
        const auto status = [&](const QString& host) {
            return Curl(base + u"feed/all.xml"_qs, {u"-g"_qs, u"-H"_qs, u"Host: "_qs + host}).status;
        };
        EXPECT_EQ(status(own), 200) << own.toStdString();
        EXPECT_EQ(status(u"localhost"_qs), 200);
        EXPECT_EQ(status(u"evil.example.:8123"_qs), 404);
        EXPECT_EQ(status(u"a_b.evil.example"_qs), 404);
        EXPECT_EQ(status(u"attacker.example"_qs), 404);
        // One library object serves both addresses in turn, so the first server has to end before
        // the next starts.
        library.Stop();
    }
}

TEST_F(Served, HeadersPastTheLimitAreRefusedAndTheServerGoesOn) {
    const HttpAnswer answer = Curl(base, {u"-H"_qs, u"X-Big: "_qs + QString(64 * 1024, u'x')});
    // The header is 65536 characters long. Either refusal is accepted, and so is 0, for a
    // connection that ended without a status.
    EXPECT_TRUE(answer.status == 431 || answer.status == 413 || answer.status == 0) << answer.status;
    // A new request proves that the server outlived the refusal; a method it does not offer then
    // gets 405.
    EXPECT_EQ(Curl(base).status, 200);
    EXPECT_EQ(Curl(base, {u"-X"_qs, u"DELETE"_qs}).status, 405);
}

TEST(ServeLibrary, ARecordingDeletedFromDiskDropsOutOfTheFeedAndItsAudio) {
    ServedLibrary library(Recordings());
    const QString base = library.Serve({u"--listen"_qs, u"127.0.0.1:0"_qs});
    ASSERT_FALSE(base.isEmpty());
    // Reading the feed before the deletion makes sure that the server has already built it with
    // all three, so the second reading shows a change being noticed.
    ASSERT_EQ(ReadFeed(base + u"feed/all.xml"_qs)[u"items"].toArray().size(), 3);
    ASSERT_TRUE(QFile::remove(library.PathOf(Recordings()[1])));
    const QJsonArray items = ReadFeed(base + u"feed/all.xml"_qs)[u"items"].toArray();
    ASSERT_EQ(items.size(), 2);
    for (const auto& item : items) {
        EXPECT_NE(item.toObject()[u"guid"].toString(), Recordings()[1].contentsId);
    }
    EXPECT_EQ(Curl(base + u"audio/"_qs + IdOf(Recordings()[1].contentsId) + u".m4a"_qs).status, 404);
    // Only the deleted recording has this text in its title, so the page must have dropped it too.
    EXPECT_FALSE(Curl(base).body.contains("Lesson 2"));
}

// The music list the recorder wrote into a recording's tags, as a listener reads it beside the player and in
// a podcast app: a piece a line, its text escaped.
TEST(ServeLibrary, ARecordingsTracklistShowsUnderItOnThePageAndInItsFeedItemsDescription) {
    const std::vector<LibraryRecording> recordings{{u"r3-130-2026121400123"_qs, u"a.m4a"_qs,
                                                    u"冬の夜の室内楽"_qs, u"夜のクラシック散歩"_qs,
                                                    u"2026-12-14"_qs, u"出演：山田花子"_qs, 3, false}};
    ServedLibrary library(recordings);
    ProgrammeNotes notes;
    // The first piece has a composer and characters that HTML reserves; the second has a name
    // alone, which covers the shorter form of a line.
    MusicPiece first;
    first.name = u"Trio <in> A & B"_qs;
    first.composer = u"架空作曲家"_qs;
    MusicPiece second;
    second.name = u"冬のうた"_qs;
    notes.music = {first, second};
    // An empty string means success. The tags are written before the server starts, so it reads
    // them with the recording.
    ASSERT_EQ(WriteProgrammeNotes(library.PathOf(recordings[0]), notes), QString());
    const QString base = library.Serve({u"--listen"_qs, u"127.0.0.1:0"_qs});
    ASSERT_FALSE(base.isEmpty());

    const QString page = QString::fromUtf8(Curl(base).body);
    // Searched in the raw page: the list has to come after the title it belongs to, and the
    // piece's angle brackets must appear only in escaped form.
    const qsizetype tracklist = page.indexOf(u"<span class=\"tracklist\">"_qs);
    ASSERT_GE(tracklist, 0) << page.toStdString();
    EXPECT_GT(tracklist, page.indexOf(u"冬の夜の室内楽"_qs));
    EXPECT_TRUE(page.contains(u"Trio &lt;in&gt; A &amp; B"_qs)) << page.toStdString();
    EXPECT_FALSE(page.contains(u"<in>"_qs));

    const QJsonArray items = ReadFeed(base + u"feed/all.xml"_qs)[u"items"].toArray();
    ASSERT_EQ(items.size(), 1);
    const QString description = items[0].toObject()[u"description"].toString();
    // The subtitle comes first, then a blank line made of two breaks, then the pieces.
    EXPECT_TRUE(description.startsWith(u"出演：山田花子<br /><br />"_qs)) << description.toStdString();
    EXPECT_TRUE(description.contains(u"Trio &lt;in&gt; A &amp; B"_qs)) << description.toStdString();
    // With no composer, the quoted name follows directly on the line break.
    EXPECT_TRUE(description.contains(u"<br />「冬のうた」"_qs)) << description.toStdString();
}

// An item's pubDate is the broadcast's start as near as the archive tells it: a catch-up recording's content
// id, the start a line gives after its path, or for a live recording of an older line the end of its
// recording less its length, when that is on the day its date tag names.
TEST(ServeLibrary, EachItemIsDatedByItsBroadcastStart) {
    // The last part of the id holds the broadcast's start and end, joined by an underscore; the
    // start is what dates this item.
    const QString catchUpId =
        u"[radio]vod;Lesson 3;r2,130;2026040890003;2026-04-08T06:00:00+09:00_2026-04-08T06:15:00+09:00"_qs;
    const std::vector<LibraryRecording> recordings{
        {catchUpId, u"a.m4a"_qs, u"Lesson 3"_qs, u"ラジオ英会話"_qs, u"2026-04-08"_qs, QString(), 3, false},
        {u"r2-130-2026040907"_qs, u"b.m4a"_qs, u"Lesson 4"_qs, u"ラジオ英会話"_qs, u"2026-04-09"_qs,
         QString(), 3, false},
        {u"r1-130-2026041005"_qs, u"c.m4a"_qs, u"ニュース"_qs, u"ニュース"_qs, u"2026-04-10"_qs, QString(), 6,
         false},
    };
    ServedLibrary library(recordings);
    QFile archive(library.ArchivePath());
    // Truncating replaces whatever the library had listed, because these three lines need their
    // own times and extra fields.
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Fields are separated by tabs: content id, time of recording, path, and in the second line
    // also series, start and title. The first line is dated by its id and the second by its start
    // field, while the third has only the recording's end to go by.
    archive.write((catchUpId + u"\t2026-04-20T03:00:00Z\t"_qs + library.PathOf(recordings[0]) + u'\n' +
                   recordings[1].contentsId + u"\t2026-04-09T23:00:00Z\t"_qs + library.PathOf(recordings[1]) +
                   u"\tラジオ英会話\t2026-04-09T07:30:00+09:00\tLesson 4\n"_qs + recordings[2].contentsId +
                   u"\t2026-04-10T05:20:10Z\t"_qs + library.PathOf(recordings[2]) + u'\n')
                      .toUtf8());
    archive.close();
    const QString base = library.Serve({u"--listen"_qs, u"127.0.0.1:0"_qs});
    ASSERT_FALSE(base.isEmpty());
    const QJsonArray items = ReadFeed(base + u"feed/all.xml"_qs)[u"items"].toArray();
    ASSERT_EQ(items.size(), 3);
    QStringList published;  // newest first, in UTC
    for (const auto& item : items) {
        const QJsonArray time = item.toObject()[u"published_parsed"].toArray();
        ASSERT_EQ(time.size(), 6);
        // The parser gives the time as six numbers, from year to second, which are put together
        // again as a UTC time.
        published << QDateTime(QDate(time[0].toInt(), time[1].toInt(), time[2].toInt()),
                               QTime(time[3].toInt(), time[4].toInt(), time[5].toInt()), Qt::UTC)
                         .toString(Qt::ISODate);
    }
    // The third recording ended at 05:20:10 and lasts 6 seconds, which gives 05:20:04, and the
    // feed shows the full minute. That is 14:20 in Japan, on the day of its tag. The second
    // started at 07:30 on 9 April in Japan, 22:30 UTC the day before, and the first at 06:00 on 8
    // April, 21:00 UTC on the 7th.
    EXPECT_EQ(published, QStringList({u"2026-04-10T05:20:00Z"_qs, u"2026-04-08T22:30:00Z"_qs,
                                      u"2026-04-07T21:00:00Z"_qs}));
    EXPECT_TRUE(Curl(base).body.contains("2026-04-10"));
}

TEST(ServeLibrary, OnLoopbackNothingIsWrittenAndNoTokenIsAsked) {
    ServedLibrary library(Recordings());
    // Lists path, size and time of change for everything in both folders, so a file that is
    // created, rewritten or merely touched makes the two listings differ.
    const auto listing = [&] {
        QStringList files;
        QProcess find;
        find.start(u"find"_qs, {library.Folder(), library.StateHome(), u"-printf"_qs, u"%p %s %T@\\n"_qs});
        find.waitForFinished();
        return QString::fromUtf8(find.readAllStandardOutput());
    };
    const QString before = listing();
    const QString base = library.Serve({u"--listen"_qs, u"127.0.0.1:0"_qs});
    ASSERT_FALSE(base.isEmpty());
    // The slash follows the port at once and ends the address, so there is no token in it.
    EXPECT_EQ(QRegularExpression(u"^http://127\\.0\\.0\\.1:[0-9]+/$"_qs).match(base).hasMatch(), true)
        << base.toStdString();
    EXPECT_EQ(Curl(base + u"feed/all.xml"_qs).status, 200);
    EXPECT_EQ(Curl(base + u"audio/"_qs + IdOf(Recordings()[0].contentsId) + u".m4a"_qs).status, 200);
    // The server is stopped before the second listing, so that anything written as it ends would
    // be seen as well.
    library.Stop();
    EXPECT_EQ(listing(), before);
    EXPECT_FALSE(QFileInfo::exists(library.StateHome()));
}

TEST(ServeLibrary, BeyondLoopbackEveryAddressCarriesATokenMadeOnceAndKeptForItsOwnerAlone) {
    ServedLibrary library(Recordings());
    // Listening on every address, but only ever reached through 127.0.0.1.
    const QString page = library.Serve({u"--listen"_qs, u"0.0.0.0:0"_qs});
    ASSERT_FALSE(page.isEmpty());
    const QString tokenPath = library.StateHome() + u"/kanorive/serve-token"_qs;
    const QString token = QString::fromLatin1(FileBytes(tokenPath)).trimmed();
    // The length is asserted first because an unreadable file would give an empty token, and the
    // comparisons below would then mean little.
    ASSERT_EQ(token.size(), 32);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(tokenPath).constData(), &status), 0);
    // Masking with 0777 leaves the permission bits alone: read and write for the owner and nothing
    // for anyone else.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // Only the port is taken from the printed address; the requests themselves go to 127.0.0.1.
    const QString port = QRegularExpression(u":([0-9]+)/"_qs).match(page).captured(1);
    const QString root = u"http://127.0.0.1:"_qs + port;
    const QString audio = u"/audio/"_qs + IdOf(Recordings()[0].contentsId) + u".m4a"_qs;
    // Each address is asked for in three ways: without a token, with a wrong one of the right
    // length, and with the real one. The refusal must not give the token away in its body.
    for (const QString& path : {u"/"_qs, u"/feed/all.xml"_qs, audio, u"/player.js"_qs, u"/qr/all.svg"_qs}) {
        const HttpAnswer without = Curl(root + path);
        EXPECT_EQ(without.status, 404) << path.toStdString();
        EXPECT_FALSE(without.body.contains(token.toLatin1()));
        EXPECT_EQ(Curl(root + u"/0123456789abcdef0123456789abcdef"_qs + path).status, 404);
        EXPECT_EQ(Curl(root + u'/' + token + path).status, 200) << path.toStdString();
    }
    const QJsonArray items = ReadFeed(root + u'/' + token + u"/feed/all.xml"_qs)[u"items"].toArray();
    ASSERT_EQ(items.size(), 3);
    // A podcast app follows this address as it stands, so the feed has to put in it both the token
    // and the host it was asked under.
    const QString enclosure = items[0].toObject()[u"enclosures"].toArray()[0].toObject()[u"href"].toString();
    EXPECT_TRUE(enclosure.startsWith(root + u'/' + token + u"/audio/"_qs)) << enclosure.toStdString();
    EXPECT_EQ(Curl(enclosure).status, 200);
    library.Stop();
    // The second run prints an address with the same token, so addresses that a phone has saved go
    // on working.
    EXPECT_TRUE(library.Serve({u"--listen"_qs, u"0.0.0.0:0"_qs}).contains(token)) << "the same token again";
}

}  // namespace
}  // namespace kanorive

namespace kanorive {
namespace {

// Keeps the order of the feed, which the callers compare. A feed that cannot be read gives an
// empty list.
QStringList GuidsOf(const QString& url) {
    QStringList guids;
    for (const auto& item : ReadFeed(url)[u"items"].toArray()) {
        guids << item.toObject()[u"guid"].toString();
    }
    return guids;
}

// The feed of everything carries the newest recordings, as many as the setting (in the configuration file
// or on the command line, which rules); a series' feed carries all of its series.
TEST(ServeLibrary, TheFeedOfEverythingCarriesTheNewestAsManyAsSetAndASeriesFeedAllOfItsSeries) {
    ServedLibrary library(Recordings());
    QDir().mkpath(library.ConfigHome() + u"/kanorive"_qs);
    // Written before the server starts, in the place the program looks for its settings under the
    // test's own configuration folder.
    QFile config(library.ConfigHome() + u"/kanorive/kanorive-rec.conf"_qs);
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("--jobs 3\n--feed-items 1\n");  // a line of record's alongside
    config.close();
    QString base = library.Serve({u"--listen"_qs, u"127.0.0.1:0"_qs});
    ASSERT_FALSE(base.isEmpty()) << library.Process().readAllStandardError().toStdString();
    // With the setting at 1 only the newest of three remains, while the series' feed below still
    // has both of its recordings.
    EXPECT_EQ(GuidsOf(base + u"feed/all.xml"_qs), QStringList({u"FR_0408"_qs}));
    const QString englishFeed = base + FeedPathOf(u"ラジオ英会話"_qs);
    EXPECT_EQ(GuidsOf(englishFeed), QStringList({u"EN_0407"_qs, u"EN_0406"_qs}));
    library.Stop();
    // The file still says 1, so two entries here show that the command line wins.
    base = library.Serve({u"--listen"_qs, u"127.0.0.1:0"_qs, u"--feed-items"_qs, u"2"_qs});
    ASSERT_FALSE(base.isEmpty());
    EXPECT_EQ(GuidsOf(base + u"feed/all.xml"_qs), QStringList({u"FR_0408"_qs, u"EN_0407"_qs}));
}

TEST(ServeLibrary, ARecordingAddedWhileServingShowsInItsFeedAndOnThePageWithinTwoSeconds) {
    ServedLibrary library(Recordings());
    const QString base = library.Serve({u"--listen"_qs, u"127.0.0.1:0"_qs});
    ASSERT_FALSE(base.isEmpty());
    // Read once beforehand, so that the new recording has to enter a feed that was already being
    // served.
    ASSERT_EQ(GuidsOf(base + u"feed/all.xml"_qs).size(), 3);
    // Its date tag is a day later than the newest of the three, which is why it is expected at the
    // head of the feed.
    const LibraryRecording added{u"EN_0408"_qs,
                                 u"ラジオ英会話/2026-04-08 Lesson 3.m4a"_qs,
                                 u"Lesson 3 新しい"_qs,
                                 u"ラジオ英会話"_qs,
                                 u"2026-04-09"_qs,
                                 QString(),
                                 3,
                                 true};
    // The file is finished before it is listed, so the server never finds an entry whose recording
    // is not there yet.
    ASSERT_TRUE(test::MakeRecording(library.PathOf(added), added));
    library.List(added.contentsId, library.PathOf(added));
    const QDeadlineTimer deadline(2000);
    QStringList guids;
    // The feed is read at least once, and the deadline is looked at between readings.
    do {
        guids = GuidsOf(base + u"feed/all.xml"_qs);
    } while (!guids.contains(added.contentsId) && !deadline.hasExpired());
    // Asking with value gives an empty string for an empty list, so a feed that could not be read
    // fails here without a crash.
    EXPECT_EQ(guids.value(0), added.contentsId) << "the newest first";
    EXPECT_TRUE(GuidsOf(base + FeedPathOf(added.series)).contains(added.contentsId));
    EXPECT_TRUE(Curl(base).body.contains("Lesson 3 新しい"));
}

// A series' list is its own request: the page lists the series, and the list (or the series' page, for a
// browser without the script) holds that series' recordings alone, with addresses that lead to them.
TEST_F(Served, EachSeriesHasItsOwnListAndPageWhoseAddressesLeadToItsRecordings) {
    const QString page = QString::fromUtf8(Curl(base).body);
    // The three captures are the series' page, its list and its name as shown.
    static const QRegularExpression kSeries(
        u"href=\"(series/[0-9a-f]{16}\\.html)\" data-list=\"(list/[0-9a-f]{16}\\.html)\"[^>]*>([^<]+)</a>"_qs);
    static const QRegularExpression kTitle(u"<span class=\"title\">([^<]+)</span>"_qs);
    static const QRegularExpression kAudio(u"data-src=\"([^\"]+)\""_qs);
    // Keyed by name, so the order of the series on the page does not matter, while the order of
    // titles within a series does.
    std::map<QString, QStringList> titles;
    for (const QRegularExpressionMatch& series : kSeries.globalMatch(page)) {
        const HttpAnswer list = Curl(base + series.captured(2));
        ASSERT_EQ(list.status, 200);
        for (const QRegularExpressionMatch& title : kTitle.globalMatch(QString::fromUtf8(list.body))) {
            titles[series.captured(3)] << title.captured(1);
        }
        const HttpAnswer own = Curl(base + series.captured(1));
        ASSERT_EQ(own.status, 200);
        EXPECT_FALSE(own.Header("Content-Security-Policy").isEmpty());
        const QString audio = kAudio.match(QString::fromUtf8(own.body)).captured(1);
        // The page lies one level down, in series/, so its addresses have to climb a level first.
        ASSERT_TRUE(audio.startsWith(u"../audio/"_qs)) << audio.toStdString();
        // Resolved as a browser would: series/<id>.html with ../audio/<id>.m4a leads to
        // audio/<id>.m4a under the base.
        EXPECT_EQ(Curl(QUrl(base + series.captured(1)).resolved(QUrl(audio)).toString()).status, 200);
    }
    EXPECT_EQ(titles,
              (std::map<QString, QStringList>{{u"ラジオ英会話"_qs, {u"Lesson 2"_qs, u"Lesson 1 挨拶"_qs}},
                                              {u"まいにちフランス語"_qs, {u"Leçon 1"_qs}}}));
    EXPECT_EQ(Curl(base + u"list/0123456789abcdef.html"_qs).status, 404);
    // The name "all" exists for the feed and has no counterpart among the series' pages.
    EXPECT_EQ(Curl(base + u"series/all.html"_qs).status, 404);
}

// Feeds and the page are built once for each version of the library: asked again with their ETag they
// answer 304 until a recording goes, here a whole series' folder.
TEST(ServeLibrary, FeedsAndThePageAnswerNotModifiedToTheirEtagUntilTheLibraryChanges) {
    ServedLibrary library(Recordings());
    const QString base = library.Serve({u"--listen"_qs, u"127.0.0.1:0"_qs});
    ASSERT_FALSE(base.isEmpty());
    for (const QString& url : {base, QString(base + u"feed/all.xml"_qs)}) {
        const HttpAnswer first = Curl(url);
        const QByteArray etag = first.Header("ETag");
        ASSERT_FALSE(etag.isEmpty()) << url.toStdString();
        // Nothing has changed since the first answer, so the same tag has to bring 304 and no
        // body.
        const HttpAnswer again = Curl(url, {u"-H"_qs, u"If-None-Match: "_qs + QString::fromLatin1(etag)});
        EXPECT_EQ(again.status, 304);
        EXPECT_TRUE(again.body.isEmpty());
    }
    const QByteArray etag = Curl(base + u"feed/all.xml"_qs).Header("ETag");
    // A whole folder goes at once, and with it the only recording of its series.
    ASSERT_TRUE(QDir(library.Folder() + u"/まいにちフランス語"_qs).removeRecursively());
    const HttpAnswer changed =
        Curl(base + u"feed/all.xml"_qs, {u"-H"_qs, u"If-None-Match: "_qs + QString::fromLatin1(etag)});
    // The old tag no longer matches, so the full feed comes back under a new one, without the lost
    // recording and with the others.
    EXPECT_EQ(changed.status, 200);
    EXPECT_NE(changed.Header("ETag"), etag);
    EXPECT_FALSE(changed.body.contains("FR_0408"));
    EXPECT_TRUE(changed.body.contains("EN_0407"));
}

}  // namespace
}  // namespace kanorive

namespace kanorive {
namespace {

// Served from a folder that holds none of the archive's recordings, it says where they are and which -o
// serves them; a folder that is not there is said to be missing.
TEST(ServeLibrary, AFolderWithoutTheArchivesRecordingsIsToldWhereTheyAre) {
    ServedLibrary library(Recordings());
    const QString empty = library.Outside() + u"/empty"_qs;
    ASSERT_TRUE(QDir().mkpath(empty));
    // The -o option puts an empty folder in place of the library's own; the server still starts
    // and prints an address.
    ASSERT_FALSE(library.Serve({u"--listen"_qs, u"127.0.0.1:0"_qs, u"-o"_qs, empty}).isEmpty());
    QByteArray said;
    const QDeadlineTimer deadline(5000);
    // The advice may come later than the address, so the error output is gathered piece by piece
    // until the expected words appear or 5 seconds have passed.
    while (!said.contains("serve -o") && !deadline.hasExpired()) {
        library.Process().waitForReadyRead(100);
        said += library.Process().readAllStandardError();
    }
    const QString text = QString::fromUtf8(said);
    EXPECT_TRUE(text.contains(u"The archive lists 3 recordings, none of them under "_qs + empty))
        << said.toStdString();
    EXPECT_TRUE(text.contains(u"  "_qs + library.Folder() + u" (3 recordings)\n"_qs));
    EXPECT_TRUE(text.contains(u"kanorive-rec serve -o \""_qs + library.Folder() + u"\"\n"_qs));
    library.Stop();

    EXPECT_TRUE(
        library.Serve({u"--listen"_qs, u"127.0.0.1:0"_qs, u"-o"_qs, empty + u"/missing"_qs}).isEmpty());
    // The exit code can be read only after the process has ended.
    library.Process().waitForFinished(5000);
    EXPECT_NE(library.Process().exitCode(), 0);
    EXPECT_TRUE(library.Process().readAllStandardError().contains("missing\" does not exist"));
}

}  // namespace
}  // namespace kanorive

namespace kanorive {
namespace {

// The page speaks the browser's language, Japanese or English, and says which; on loopback it shows no QR
// code a phone cannot use, but how to serve the phones; beyond loopback it shows one for each feed.
TEST(ServeLibrary, ThePageSpeaksTheBrowsersLanguageAndOnLoopbackTellsHowToServeThePhones) {
    ServedLibrary library(Recordings());
    QString base = library.Serve({u"--listen"_qs, u"127.0.0.1:0"_qs});
    ASSERT_FALSE(base.isEmpty());
    const HttpAnswer japanese = Curl(base, {u"-H"_qs, u"Accept-Language: ja-JP,ja;q=0.9,en;q=0.8"_qs});
    EXPECT_TRUE(japanese.body.contains("<html lang=\"ja\">"));
    EXPECT_EQ(japanese.Header("Content-Language"), "ja");
    // Tells caches that the answer depends on this request header, so a copy in one language is
    // not handed to a reader of the other.
    EXPECT_EQ(japanese.Header("Vary"), "Accept-Language");
    EXPECT_TRUE(QString::fromUtf8(japanese.body).contains(u"録音を選んでください"_qs));
    const HttpAnswer english = Curl(base, {u"-H"_qs, u"Accept-Language: en-GB"_qs});
    EXPECT_TRUE(english.body.contains("<html lang=\"en\">"));
    EXPECT_TRUE(english.body.contains("Pick a recording"));
    // With a shared tag, a browser that changed its language would be told 304 and keep the page
    // in the old one.
    EXPECT_NE(japanese.Header("ETag"), english.Header("ETag"));
    for (const HttpAnswer& page : {japanese, english}) {
        EXPECT_FALSE(page.body.contains("class=\"qr\"")) << "no code a phone cannot use";
        EXPECT_TRUE(page.body.contains("--listen 0.0.0.0:8123"));
        EXPECT_TRUE(page.body.contains("systemctl --user edit kanorive-serve"));
    }
    // The same library is served again, now on every address, so the loopback server has to end
    // first.
    library.Stop();

    const QString page = library.Serve({u"--listen"_qs, u"0.0.0.0:0"_qs});
    ASSERT_FALSE(page.isEmpty());
    // The token is read from the file where the server keeps it and placed between the port and
    // the page's path.
    const QString token =
        QString::fromLatin1(FileBytes(library.StateHome() + u"/kanorive/serve-token"_qs)).trimmed();
    const QString port = QRegularExpression(u":([0-9]+)/"_qs).match(page).captured(1);
    const HttpAnswer beyond = Curl(u"http://127.0.0.1:"_qs + port + u'/' + token + u'/');
    // One code for the feed of everything and one for each of the two series makes 3; the advice
    // for loopback is gone.
    EXPECT_EQ(beyond.body.count("class=\"qr\""), 3) << "the feed of the newest and each series'";
    EXPECT_FALSE(beyond.body.contains("--listen 0.0.0.0:8123"));
}

}  // namespace
}  // namespace kanorive
