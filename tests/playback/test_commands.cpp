// The argument lists given to ffmpeg and ffplay, and the recording's file name.
#include <gtest/gtest.h>

#include <ostream>

#include <QStringList>

#include "playback/Commands.h"

namespace kanorive {
namespace {

QStringList Words(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char('|'));
}

TEST(RecordingArgumentsTest, PlainHttpIsTheRecordingTableOneArgumentEach) {
    EXPECT_EQ(
        RecordingArguments(QStringLiteral("http://a.example/x/index.m3u8"), QStringLiteral("News at 7"), {}),
        Words("-y|-http_seekable|0|-i|http://a.example/x/index.m3u8|-loglevel|quiet|-vn|-bsf|aac_adtstoasc|"
              "-acodec|copy|-metadata|title=News at 7|./News at 7.m4a"));
}

TEST(RecordingArgumentsTest, HttpsChecksTheCertificateAgainstTheGivenRoots) {
    EXPECT_EQ(
        RecordingArguments(QStringLiteral("https://a.example/i.m3u8"), QStringLiteral("T"),
                           QStringLiteral("/tmp/ca.pem")),
        Words("-y|-http_seekable|0|-tls_verify|1|-ca_file|/tmp/ca.pem|-i|https://a.example/i.m3u8|-loglevel|"
              "quiet|-vn|-bsf|aac_adtstoasc|-acodec|copy|-metadata|title=T|./T.m4a"));
    // Without roots of our own: the system's bundle; the scheme's case does not matter.
    EXPECT_EQ(TlsInputOptions(QStringLiteral("HTTPS://a.example/"), {}),
              Words("-tls_verify|1|-ca_file|/etc/ssl/certs/ca-certificates.crt"));
    EXPECT_TRUE(
        TlsInputOptions(QStringLiteral("http://a.example/"), QStringLiteral("/tmp/ca.pem")).isEmpty());
}

TEST(RecordingArgumentsTest, AUrlLikeAnOptionIsNeverReadAsOne) {
    const QStringList arguments = RecordingArguments(QStringLiteral("-"), QStringLiteral("T"), {});
    EXPECT_EQ(arguments.at(arguments.indexOf(QStringLiteral("-i")) + 1), QStringLiteral("./-"));
    EXPECT_EQ(FFplayArguments(QStringLiteral("-loglevel quiet "), QStringLiteral("-autoexit"), {}),
              Words("-loglevel|quiet|./-autoexit"));
}

TEST(RecordingArgumentsTest, TheTitleTagKeepsTheTitleAsItIs) {
    const QString title = QStringLiteral("-a/b \"c\" ../d");
    const QStringList arguments = RecordingArguments(QStringLiteral("http://h/i.m3u8"), title, {});
    EXPECT_EQ(arguments.at(arguments.size() - 2), QStringLiteral("title=") + title);
    EXPECT_EQ(arguments.last(), QStringLiteral("./_-a_b \"c\" .._d.m4a"));
}

struct NameCase {
    const char* title;
    const char* fileName;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    // Test names are one line each.
    *out << '"';
    for (const char* p = c.title; *p != '\0'; ++p) {
        *out << (static_cast<unsigned char>(*p) < 0x20 ? '?' : *p);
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

INSTANTIATE_TEST_SUITE_P(
    Titles, RecordingFileNameTest,
    ::testing::Values(NameCase{"News at 7", "News at 7.m4a"}, NameCase{"say \"hi\"", "say \"hi\".m4a"},
                      NameCase{"AC/DC", "AC_DC.m4a"}, NameCase{"../../etc/passwd", "_.._.._etc_passwd.m4a"},
                      NameCase{"a\\b", "a_b.m4a"}, NameCase{"-y", "_-y.m4a"},
                      NameCase{".hidden", "_.hidden.m4a"}, NameCase{"..", "_...m4a"}, NameCase{"", "_.m4a"},
                      NameCase{"tab\there\nnl", "tab_here_nl.m4a"}, NameCase{"pipe:1", "pipe:1.m4a"},
                      NameCase{"ラジオ深夜便 「明日へのことば」", "ラジオ深夜便 「明日へのことば」.m4a"}));

TEST(RecordingFileNameTest, ALongTitleIsCutToFitWithoutSplittingACharacter) {
    // 3 bytes per character in UTF-8, and one character outside the BMP.
    const QString title = QString(100, QChar(0x3042)) + QStringLiteral("\U0001F3B5tail");
    const QString name = RecordingFileName(title);
    EXPECT_TRUE(name.endsWith(QStringLiteral(".m4a")));
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_EQ(name, QString(83, QChar(0x3042)) + QStringLiteral(".m4a"));
    const QString withEmoji =
        RecordingFileName(QString(250, QLatin1Char('x')) + QStringLiteral("\U0001F3B5"));
    EXPECT_EQ(withEmoji, QString(250, QLatin1Char('x')) + QStringLiteral(".m4a"));
}

TEST(FFplayArgumentsTest, PrefixWordsThenTheUrl) {
    EXPECT_EQ(FFplayArguments(QStringLiteral("-loglevel quiet "), QStringLiteral("http://h/a b.m3u8"), {}),
              Words("-loglevel|quiet|http://h/a b.m3u8"));
    EXPECT_EQ(FFplayArguments(QStringLiteral("  -nodisp   -autoexit "), QStringLiteral("https://h/i.m3u8"),
                              QStringLiteral("/ca.pem")),
              Words("-nodisp|-autoexit|-tls_verify|1|-ca_file|/ca.pem|https://h/i.m3u8"));
    EXPECT_EQ(FFplayArguments(QString(), QStringLiteral("http://h/i.m3u8"), {}), Words("http://h/i.m3u8"));
}

}  // namespace
}  // namespace kanorive
