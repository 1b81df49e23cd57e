// The keyword test of the corner search: a PCRE pattern on the title, case-sensitive, unanchored, and only a
// non-empty match counts.
#include <gtest/gtest.h>

#include <QString>

#include "catalogue/Errors.h"
#include "catalogue/KeywordMatch.h"

namespace kanorive {
namespace {

// matches is the answer expected from both ways of matching, the one on QString and the one on
// UTF-8 bytes.
struct MatchCase {
    const char* name;
    QString title;
    QString keyword;
    bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class KeywordMatchTable : public ::testing::TestWithParam<MatchCase> {};

TEST_P(KeywordMatchTable, AnswersWhetherTheTitleMatches) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(KeywordMatches(c.title, c.keyword), c.matches)
        << "title " << c.title.toStdString() << ", keyword " << c.keyword.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeywordMatchTable,
    ::testing::Values(
        MatchCase{"SameCase", u"NHK Journal"_qs, u"Journal"_qs, true},
        MatchCase{"LowerKeywordUpperTitle", u"NHK JOURNAL"_qs, u"journal"_qs, false},
        MatchCase{"UpperKeywordLowerTitle", u"Living in Japan"_qs, u"JAPAN"_qs, false},
        MatchCase{"AnywhereInTitle", u"Living in Japan"_qs, u"in J"_qs, true},
        MatchCase{"LetterStarFindsTheLetterLaterOn", u"banana"_qs, u"n*"_qs, true},
        MatchCase{"LetterStarWithoutTheLetter", u"FM theatre"_qs, u"z*"_qs, false},
        MatchCase{"LetterStarOnEmptyTitle", QString(), u"a*"_qs, false},
        MatchCase{"AnchorAloneMatchesNothing", u"Living in Japan"_qs, u"^"_qs, false},
        MatchCase{"EndAnchorAloneMatchesNothing", u"Living in Japan"_qs, u"$"_qs, false},
        MatchCase{"EmptyGroupMatchesNothing", u"Living in Japan"_qs, u"()"_qs, false},
        MatchCase{"AnchoredPrefix", u"ラジオ深夜便"_qs, u"^ラジオ"_qs, true},
        MatchCase{"AnchoredPrefixElsewhere", u"NHKラジオ"_qs, u"^ラジオ"_qs, false},
        MatchCase{"Japanese", u"ラジオ英会話"_qs, u"英会話"_qs, true},
        MatchCase{"JapaneseAlternation", u"まいにちフランス語"_qs, u"中国語|フランス語"_qs, true},
        MatchCase{"JapaneseNoMatch", u"まいにち中国語"_qs, u"フランス"_qs, false},
        MatchCase{"FullWidthIsNotAscii", u"ＮＨＫジャーナル"_qs, u"NHK"_qs, false},
        // A character outside the BMP is one character, not two code units.
        MatchCase{"SurrogatePairIsOneCharacter", u"🎵 music"_qs, u"^. music"_qs, true},
        MatchCase{"LoneSurrogateInTitleDoesNotStopTheTest", QString(QChar(0xD800)) + u"abc"_qs, u"abc"_qs, true},
        MatchCase{"DotDoesNotMatchLineFeed", u"a\nb"_qs, u"a.b"_qs, false},
        MatchCase{"DotDoesNotMatchCarriageReturn", u"a\rb"_qs, u"a.b"_qs, false},
        MatchCase{"CrLfIsOneLineEnd", u"news\r\n"_qs, u"news$"_qs, true},
        MatchCase{"LoneCrIsALineEnd", u"news\r"_qs, u"news$"_qs, true}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

// Each part must occur somewhere in the message; the text between them is not fixed.
struct BadKeyword {
    const char* name;
    QString keyword;
    QStringList messageParts;
};

void PrintTo(const BadKeyword& c, std::ostream* os) { *os << c.name; }

class BadKeywordTable : public ::testing::TestWithParam<BadKeyword> {};

TEST_P(BadKeywordTable, ThrowsRegexErrorSayingWhatIsWrong) {
    const BadKeyword& c = GetParam();
    try {
        KeywordMatches(u"ラジオ英会話"_qs, c.keyword);
        FAIL() << "no error for " << c.keyword.toStdString();
    } catch (const RegexError& error) {
        for (const QString& part : c.messageParts)
            EXPECT_TRUE(error.message().contains(part)) << error.what() << " lacks " << part.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadKeywordTable,
    ::testing::Values(
        BadKeyword{"Empty", QString(), {u"empty"_qs}},
        BadKeyword{"OpenGroup", u"(ラジオ"_qs, {u"offset 4"_qs, u"missing closing parenthesis"_qs}},
        BadKeyword{"OpenClass", u"[a"_qs, {u"offset 2"_qs, u"missing terminating ]"_qs}},
        BadKeyword{"NothingToRepeat", u"*a"_qs, {u"offset 0"_qs, u"quantifier does not follow"_qs}},
        BadKeyword{"QuantifierOutOfOrder", u"a{3,1}"_qs, {u"offset 5"_qs, u"out of order"_qs}},
        BadKeyword{"LoneSurrogateInKeyword", QString(QChar(0xDC00)), {u"offset 0"_qs, u"UTF-16"_qs}}),
    [](const ::testing::TestParamInfo<BadKeyword>& info) { return std::string(info.param.name); });

// An empty keyword is an error and not simply a failed match. In a search this shows only once
// there is a record to test.
TEST(KeywordMatch, EmptyKeywordFailsEvenOnAnEmptyTitle) {
    EXPECT_THROW(KeywordMatches(QString(), QString()), RegexError);
}

}  // namespace
}  // namespace kanorive
