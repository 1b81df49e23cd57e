// The argument lists given to ffmpeg and ffplay, and the recording's file name.
#include <gtest/gtest.h>

#include <ostream>

#include <QStringList>

#include "playback/Commands.h"
#include "playback/Recording.h"

namespace kanorive {
namespace {

// Compares whole argument lists and exact file names, without starting ffmpeg or ffplay. An
// expected list is written as one string and split here at each bar, so an argument may hold
// spaces but not a bar. Recording requests go through the recording builder, while the stream, TLS
// and ffplay options are also asked for directly. File names are tested with a table of awkward
// titles and then against a limit of 255 bytes.
QStringList Words(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char('|'));
}

RecordingRequest Request(const char* url, const char* title, const QString& caFile = {}) {
    RecordingRequest request;
    request.url = QString::fromUtf8(url);
    request.caFile = caFile;
    request.metadata = QStringList{QStringLiteral("title=") + QString::fromUtf8(title)};
    return request;
}

// Order matters as much as content: ffmpeg applies options to the next file named, so those before
// -i belong to the input and those after it to the output path at the end.
TEST(RecordingArgumentsTest, PlainHttpIsTheRecordingTableOneArgumentEach) {
    EXPECT_EQ(
        RecordingArguments(Request("http://a.example/x/index.m3u8", "News at 7"),
                           QStringLiteral("/rec/.kanorive-1.m4a")),
        Words("-y|-http_seekable|0|-protocol_whitelist|http,https,tls,tcp,crypto|-rw_timeout|30000000|-i|"
              "http://a.example/x/index.m3u8|-loglevel|quiet|-vn|-bsf:a|aac_adtstoasc|-acodec|copy|"
              "-metadata|title=News at 7|/rec/.kanorive-1.m4a"));
}

TEST(RecordingArgumentsTest, HttpsChecksTheCertificateAgainstTheGivenRoots) {
    EXPECT_EQ(
        StreamInputOptions(QStringLiteral("https://a.example/i.m3u8"), QStringLiteral("/tmp/ca.pem")),
        Words("-protocol_whitelist|http,https,tls,tcp,crypto|-rw_timeout|30000000|-tls_verify|1|-ca_file|"
              "/tmp/ca.pem"));
    // Without roots of our own: the system's bundle; the scheme's case does not matter.
    EXPECT_EQ(TlsInputOptions(QStringLiteral("HTTPS://a.example/"), {}),
              Words("-tls_verify|1|-ca_file|/etc/ssl/certs/ca-certificates.crt"));
    // The scheme decides, not the file: plain http gets no TLS options even when a root file is
    // given.
    EXPECT_TRUE(
        TlsInputOptions(QStringLiteral("http://a.example/"), QStringLiteral("/tmp/ca.pem")).isEmpty());
}

// A leading dash would make ffplay take the URL for an option, so it comes out as ./-autoexit,
// still the last argument.
TEST(RecordingArgumentsTest, AUrlLikeAnOptionIsNeverReadAsOne) {
    EXPECT_EQ(FFplayArguments(QStringLiteral("-loglevel quiet "), QStringLiteral("-autoexit"), {}).last(),
              QStringLiteral("./-autoexit"));
}

TEST(RecordingArgumentsTest, TheTitleTagKeepsTheTitleAsItIsButForNul) {
    const QString title = QStringLiteral("-a/b \"c\" ../d");
    RecordingRequest request = Request("http://h/i.m3u8", "");
    request.metadata = QStringList{QStringLiteral("title=") + title};
    QStringList arguments = RecordingArguments(request, QStringLiteral("/r/out.m4a"));
    EXPECT_EQ(arguments.at(arguments.size() - 2), QStringLiteral("title=") + title);
    // An argument ends at a NUL; the replacement character keeps what follows it.
    request.metadata = QStringList{QStringLiteral("title=a") + QChar(u'\0') + QStringLiteral("b")};
    arguments = RecordingArguments(request, QStringLiteral("/r/out.m4a"));
    EXPECT_EQ(arguments.at(arguments.size() - 2), QStringLiteral("title=a\uFFFDb"));
}

struct NameCase {
    const char* title;
    const char* fileName;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    // Test names are one line each, and read in the order they are written.
    *out << '"';
    for (const char* p = c.title; *p != '\0'; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        const auto next = static_cast<unsigned char>(p[1]);
        // In UTF-8, U+202A to U+202E are E2 80 AA to AE, and U+2066 to U+2069 are E2 81 A6 to A9.
        // The tests run left to right, so p[2] is read only when p[1] is not the terminator.
        const bool bidiControl = byte == 0xE2 && (next == 0x80 || next == 0x81) && p[2] != '\0';
        if (bidiControl) {
            const auto last = static_cast<unsigned char>(p[2]);
            if ((next == 0x80 && last >= 0xAA && last <= 0xAE) ||
                (next == 0x81 && last >= 0xA6 && last <= 0xA9)) {
                *out << '?';
                // With the loop's own step this passes all three bytes, so one control prints as
                // one question mark.
                p += 2;
                continue;
            }
        }
        *out << (byte < 0x20 ? '?' : *p);
    }
    *out << '"';
}

class RecordingFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(RecordingFileNameTest, StaysInTheWorkingDirectoryAndIsNoOption) {
    const NameCase c = GetParam();
    const QString name = RecordingFileName(QString::fromUtf8(c.title));
    EXPECT_EQ(name, QString::fromUtf8(c.fileName));
    EXPECT_FALSE(name.contains(QLatin1Char('/')));
    EXPECT_FALSE(name.startsWith(QLatin1Char('-')));
    EXPECT_FALSE(name.startsWith(QLatin1Char('.')));
}

// Separators and control characters each become an underscore, and a name that would be empty or
// start with a dot or dash gets one in front: ../../etc/passwd turns into .._.._etc_passwd, then
// _.._.._etc_passwd. The extension is added even to a title that already ends in it.
INSTANTIATE_TEST_SUITE_P(
    Titles, RecordingFileNameTest,
    ::testing::Values(NameCase{"News at 7", "News at 7.m4a"}, NameCase{"say \"hi\"", "say \"hi\".m4a"},
                      NameCase{"AC/DC", "AC_DC.m4a"}, NameCase{"../../etc/passwd", "_.._.._etc_passwd.m4a"},
                      NameCase{"a\\b", "a_b.m4a"}, NameCase{"-y", "_-y.m4a"},
                      NameCase{".hidden", "_.hidden.m4a"}, NameCase{"..", "_...m4a"}, NameCase{"", "_.m4a"},
                      NameCase{"tab\there\nnl", "tab_here_nl.m4a"}, NameCase{"pipe:1", "pipe:1.m4a"},
                      // Bidirectional controls would make the listed name read as another one.
                      NameCase{"evil\u202Efdp.m4a", "evil_fdp.m4a.m4a"},
                      NameCase{"\u2066a\u2067b\u2068c\u2069\u202A\u202B\u202C\u202D", "_a_b_c_____.m4a"},

                      NameCase{"ラジオ深夜便 「明日へのことば」", "ラジオ深夜便 「明日へのことば」.m4a"}));

TEST(RecordingFileNameTest, ALongTitleIsCutToFitWithoutSplittingACharacter) {
    // 3 bytes per character in UTF-8, and one character outside the BMP.
    const QString title = QString(100, QChar(0x3042)) + QStringLiteral("\U0001F3B5tail");
    // The extension takes 4 of the 255 bytes and leaves 251: 83 characters of 3 bytes make 249,
    // and an 84th would make 252.
    const QString name = RecordingFileName(title);
    EXPECT_TRUE(name.endsWith(QStringLiteral(".m4a")));
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_EQ(name, QString(83, QChar(0x3042)) + QStringLiteral(".m4a"));
    // The 250 letters leave one byte of the 251, too few for the emoji's four, so it is dropped
    // whole.
    const QString withEmoji =
        RecordingFileName(QString(250, QLatin1Char('x')) + QStringLiteral("\U0001F3B5"));
    EXPECT_EQ(withEmoji, QString(250, QLatin1Char('x')) + QStringLiteral(".m4a"));
}

TEST(SafeFileNameTest, TheExtensionCountsTowardsTheLimit) {
    EXPECT_EQ(SafeFileName(QString(300, QLatin1Char('x'))), QString(255, QLatin1Char('x')));
    EXPECT_EQ(SafeFileName(QString(300, QLatin1Char('x')), QStringLiteral(".jpg")),
              QString(251, QLatin1Char('x')) + QStringLiteral(".jpg"));
    // An empty stem still gives an underscore, so the name is never the bare extension.
    EXPECT_EQ(SafeFileName(QString(), QStringLiteral(".jpg")), QStringLiteral("_.jpg"));
}

// The prefix is split at spaces, and runs of them give no empty arguments. The URL is passed
// whole, so the space in it stays inside one argument.
TEST(FFplayArgumentsTest, PrefixWordsThenTheUrl) {
    EXPECT_EQ(FFplayArguments(QStringLiteral("-loglevel quiet "), QStringLiteral("http://h/a b.m3u8"), {}),
              Words("-loglevel|quiet|-protocol_whitelist|http,https,tls,tcp,crypto|-rw_timeout|30000000|"
                    "http://h/a b.m3u8"));
    EXPECT_EQ(FFplayArguments(QStringLiteral("  -nodisp   -autoexit "), QStringLiteral("https://h/i.m3u8"),
                              QStringLiteral("/ca.pem")),
              Words("-nodisp|-autoexit|-protocol_whitelist|http,https,tls,tcp,crypto|-rw_timeout|30000000|"
                    "-tls_verify|1|-ca_file|/ca.pem|https://h/i.m3u8"));
}

}  // namespace
}  // namespace kanorive
