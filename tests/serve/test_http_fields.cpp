// The request headers the library server reads, whatever a client sends.
#include <gtest/gtest.h>

#include <QStringList>

#include "serve/HttpFields.h"
#include "support/CaseName.h"

namespace kanorive {
namespace {

using test::PrintTo;

// Pins down how Range, Host, Accept-Language, entity tags and HTTP dates are read, by calling each
// reader directly with no server running. Range and language cases are table rows that share one
// test body, so another header is covered by adding a row; the rest are plain checks. Text that a
// reader cannot use gives a neutral answer instead of an error: the whole file, -1, an empty host
// or the first language offered.
struct RangeCase {
    const char* name;
    const char* header;
    qint64 size;
    ByteRange::Kind kind;
    qint64 first;
    qint64 length;
};

class RangeHeader : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeHeader, ChoosesThePartTheFileHasOrTheWholeFile) {
    const RangeCase& c = GetParam();
    const ByteRange range = ReadRange(QByteArray(c.header), c.size);
    EXPECT_EQ(range.kind, c.kind);
    // Only a part has a place in the file, so the zeros in the other rows are fillers that nothing
    // compares.
    if (c.kind == ByteRange::Part) {
        EXPECT_EQ(range.first, c.first);
        EXPECT_EQ(range.length, c.length);
    }
}

// The last position is inclusive, so 0-99 is 100 bytes and 5 - 9 is 5. In a file of 1000 bytes,
// 900-5000 is cut at 999 and leaves 100, and the suffix -10 starts at 1000 - 10 = 990.
// Unsatisfiable is for a well-formed range that holds no byte of the file; a header that is
// malformed, in another unit or asks for several ranges is ignored and gives Whole.
INSTANTIATE_TEST_SUITE_P(
    Served, RangeHeader,
    ::testing::Values(RangeCase{"None", "", 1000, ByteRange::Whole, 0, 0},
                      RangeCase{"FirstAndLast", "bytes=0-99", 1000, ByteRange::Part, 0, 100},
                      RangeCase{"LastPastTheEndIsCut", "bytes=900-5000", 1000, ByteRange::Part, 900, 100},
                      RangeCase{"OpenEnded", "bytes=10-", 1000, ByteRange::Part, 10, 990},
                      RangeCase{"Suffix", "bytes=-10", 1000, ByteRange::Part, 990, 10},
                      RangeCase{"SuffixLongerThanTheFile", "bytes=-5000", 1000, ByteRange::Part, 0, 1000},
                      RangeCase{"ZeroSuffix", "bytes=-0", 1000, ByteRange::Unsatisfiable, 0, 0},
                      RangeCase{"FirstAtTheEnd", "bytes=1000-", 1000, ByteRange::Unsatisfiable, 0, 0},
                      RangeCase{"AnyRangeOfAnEmptyFile", "bytes=0-", 0, ByteRange::Unsatisfiable, 0, 0},
                      RangeCase{"Backwards", "bytes=50-10", 1000, ByteRange::Whole, 0, 0},
                      RangeCase{"Negative", "bytes=-5-10", 1000, ByteRange::Whole, 0, 0},
                      RangeCase{"OtherUnit", "items=0-1", 1000, ByteRange::Whole, 0, 0},
                      RangeCase{"Several", "bytes=0-1,5-6", 1000, ByteRange::Whole, 0, 0},
                      RangeCase{"Signs", "bytes=+1-2", 1000, ByteRange::Whole, 0, 0},
                      RangeCase{"HugeNumber", "bytes=99999999999999999999-", 1000, ByteRange::Whole, 0, 0},
                      RangeCase{"NoDash", "bytes=12", 1000, ByteRange::Whole, 0, 0},
                      RangeCase{"Blanks", " bytes= 5 - 9 ", 1000, ByteRange::Part, 5, 5}),
    test::CaseName());

TEST(HttpDates, ReadBackAsWrittenAndRefuseOtherForms) {
    // The number is in seconds since 1970 in UTC; the same pair is checked in both directions.
    EXPECT_EQ(HttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(ReadHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
    // The older form with a full weekday and a two-digit year is refused, not guessed at.
    EXPECT_EQ(ReadHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), -1);
    EXPECT_EQ(ReadHttpDate(""), -1);
    EXPECT_EQ(ReadHttpDate("\xff\xfe"), -1);
}

TEST(EntityTags, MatchByValueInAListOrStar) {
    EXPECT_TRUE(EtagMatches("\"a-1\"", "\"a-1\""));
    // The match looks past the first entry of the list and ignores the W/ mark of a weak tag.
    EXPECT_TRUE(EtagMatches("\"x\", W/\"a-1\"", "\"a-1\""));
    EXPECT_TRUE(EtagMatches("*", "\"a-1\""));
    EXPECT_FALSE(EtagMatches("\"a-2\"", "\"a-1\""));
    // The quotes are part of a tag, so the bare value does not match.
    EXPECT_FALSE(EtagMatches("a-1", "\"a-1\""));
}

TEST(HostHeader, NamesAHostAndPortOrNothing) {
    EXPECT_EQ(ReadHost("192.168.1.5:8123"), QStringLiteral("192.168.1.5:8123"));
    EXPECT_EQ(ReadHost("[::1]:8123"), QStringLiteral("[::1]:8123"));
    EXPECT_EQ(ReadHost("kanorive.local"), QStringLiteral("kanorive.local"));
    EXPECT_TRUE(ReadHost("evil\"><script>").isEmpty());
    EXPECT_TRUE(ReadHost("a b").isEmpty());
    // A port has to be a number, and a bad one empties the whole result, not just the port.
    EXPECT_TRUE(ReadHost("host:port").isEmpty());
    EXPECT_TRUE(IsOwnHost(QStringLiteral("localhost:8123"), QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(IsOwnHost(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(IsOwnHost(QStringLiteral("[::1]:1"), QStringLiteral("127.0.0.1")));
    // Names are compared whole: one that merely begins with the address or with localhost is not
    // the server's own.
    EXPECT_FALSE(IsOwnHost(QStringLiteral("127.0.0.1.attacker.example"), QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(IsOwnHost(QStringLiteral("localhost.attacker.example"), QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(IsOwnHost(QStringLiteral("localhost.:8123"), QStringLiteral("127.0.0.1")));
    // Another loopback address counts only when it is the one listened on, as the next check
    // shows.
    EXPECT_FALSE(IsOwnHost(QStringLiteral("127.0.0.2:8123"), QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(IsOwnHost(QStringLiteral("127.0.0.2:8123"), QStringLiteral("127.0.0.2")));
    EXPECT_TRUE(IsOwnHost(QStringLiteral("[::1]"), QStringLiteral("[::1]")));
    EXPECT_FALSE(IsOwnHost(QString(), QStringLiteral("127.0.0.1")));
    // This holds whether ReadHost keeps the name or empties it, since an empty host is not an own
    // host either.
    EXPECT_FALSE(IsOwnHost(ReadHost("evil.example.:8123"), QStringLiteral("127.0.0.1")));
}

struct LanguageCase {
    const char* name;
    const char* header;
    const char* language;
};

class AcceptLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(AcceptLanguage, ChoosesTheOfferedLanguageTheBrowserPrefersMost) {
    // The order matters: the first entry is the answer when the header names no offered language.
    const QStringList offered{u"en"_qs, u"ja"_qs};
    EXPECT_EQ(PreferredLanguage(QByteArray(GetParam().header), offered),
              QString::fromLatin1(GetParam().language));
}

// Weights decide, not positions: in "en;q=0.3, JA;q=0.7" Japanese wins, in capitals too. In
// "fr,ja;q=0.5" French weighs most but is not offered, so ja is next. A weight of 0 refuses a
// language, and one that is unreadable or above 1 does not win it either.
INSTANTIATE_TEST_SUITE_P(
    Served, AcceptLanguage,
    ::testing::Values(LanguageCase{"None", "", "en"}, LanguageCase{"Japanese", "ja", "ja"},
                      LanguageCase{"JapaneseOfJapanFirst", "ja-JP,ja;q=0.9,en-US;q=0.8", "ja"},
                      LanguageCase{"EnglishFirst", "en-US,en;q=0.9,ja;q=0.8", "en"},
                      LanguageCase{"JapaneseWeighedHigher", "en;q=0.3, JA;q=0.7", "ja"},
                      LanguageCase{"OnlyOthers", "fr-FR,de;q=0.5", "en"},
                      LanguageCase{"OtherFirstThenJapanese", "fr,ja;q=0.5", "ja"},
                      LanguageCase{"JapaneseRefused", "ja;q=0", "en"},
                      LanguageCase{"UnreadableWeight", "ja;q=lots", "en"},
                      LanguageCase{"WeightPastOne", "ja;q=7", "en"},
                      LanguageCase{"Garbage", ";;,,=;q", "en"}),
    test::CaseName());

}  // namespace
}  // namespace kanorive
