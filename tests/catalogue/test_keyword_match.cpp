// The keyword test of the corner search: a PCRE pattern on the title, case-sensitive, unanchored, and only a
// non-empty match counts.
#include <gtest/gtest.h>

#include <string_view>

#include <QString>
#include <QStringList>

#include "catalogue/KeywordMatch.h"
#include "core/Errors.h"
#include "support/CaseName.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::PrintTo;

// Checks KeywordMatches, which tells whether a title holds a non-empty match of a regular
// expression. Each row of the first table is run on the title as UTF-16 and, where the title
// survives the conversion, through a KeywordMatcher on its UTF-8 bytes; both must give the
// expected answer. A second table lists keywords that must be refused with a RegexError, together
// with the parts its message has to contain.
struct MatchCase {
    const char* name;
    QString title;
    QString keyword;
    bool matches;
};

class KeywordMatchTable : public ::testing::TestWithParam<MatchCase> {};

TEST_P(KeywordMatchTable, AnswersWhetherTheTitleMatches) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(KeywordMatches(c.title, c.keyword), c.matches)
        << "title " << c.title.toStdString() << ", keyword " << c.keyword.toStdString();
    // A title held as UTF-8 is matched as it stands, with the same answer.
    const QByteArray utf8 = c.title.toUtf8();
    // toUtf8 puts a replacement in the place of a lone surrogate, so the round trip gives another
    // text and this half is skipped.
    if (QString::fromUtf8(utf8) == c.title) {  // not for a lone surrogate, which only UTF-16 can hold
        KeywordMatcher matcher;
        // The view does not own its bytes, so utf8 has to outlive the call.
        EXPECT_EQ(matcher.Matches(std::string_view(utf8.constData(), size_t(utf8.size())), c.keyword),
                  c.matches);
    }
}

// An empty match does not end the search: n* matches nothing at offset 0 of banana, but the n at
// offset 2 counts. z*, ^, $ and () find empty matches alone here, so they answer false. In
// "news\r\n" the $ has to stand before both end characters as one line end, and the dot stops at
// \r just as at \n.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeywordMatchTable,
    ::testing::Values(MatchCase{"SameCase", u"NHK Journal"_s, u"Journal"_s, true},
                      MatchCase{"LowerKeywordUpperTitle", u"NHK JOURNAL"_s, u"journal"_s, false},
                      MatchCase{"UpperKeywordLowerTitle", u"Living in Japan"_s, u"JAPAN"_s, false},
                      MatchCase{"AnywhereInTitle", u"Living in Japan"_s, u"in J"_s, true},
                      MatchCase{"LetterStarFindsTheLetterLaterOn", u"banana"_s, u"n*"_s, true},
                      MatchCase{"LetterStarWithoutTheLetter", u"FM theatre"_s, u"z*"_s, false},
                      MatchCase{"LetterStarOnEmptyTitle", QString(), u"a*"_s, false},
                      MatchCase{"AnchorAloneMatchesNothing", u"Living in Japan"_s, u"^"_s, false},
                      MatchCase{"EndAnchorAloneMatchesNothing", u"Living in Japan"_s, u"$"_s, false},
                      MatchCase{"EmptyGroupMatchesNothing", u"Living in Japan"_s, u"()"_s, false},
                      MatchCase{"AnchoredPrefix", u"ラジオ深夜便"_s, u"^ラジオ"_s, true},
                      MatchCase{"AnchoredPrefixElsewhere", u"NHKラジオ"_s, u"^ラジオ"_s, false},
                      MatchCase{"Japanese", u"ラジオ英会話"_s, u"英会話"_s, true},
                      MatchCase{"JapaneseAlternation", u"まいにちフランス語"_s, u"中国語|フランス語"_s, true},
                      MatchCase{"JapaneseNoMatch", u"まいにち中国語"_s, u"フランス"_s, false},
                      MatchCase{"FullWidthIsNotAscii", u"ＮＨＫジャーナル"_s, u"NHK"_s, false},
                      // A character outside the BMP is one character, not two code units.
                      MatchCase{"SurrogatePairIsOneCharacter", u"🎵 music"_s, u"^. music"_s, true},
                      MatchCase{"LoneSurrogateInTitleDoesNotStopTheTest", QString(QChar(0xD800)) + u"abc"_s,
                                u"abc"_s, true},
                      MatchCase{"DotDoesNotMatchLineFeed", u"a\nb"_s, u"a.b"_s, false},
                      MatchCase{"DotDoesNotMatchCarriageReturn", u"a\rb"_s, u"a.b"_s, false},
                      MatchCase{"CrLfIsOneLineEnd", u"news\r\n"_s, u"news$"_s, true},
                      // One code unit: a whole character of UTF-16, a third of one in UTF-8.
                      MatchCase{"SingleCodeUnitEscape", u"あ"_s, u"^\\C$"_s, true},
                      MatchCase{"LookBehindCountsCharacters", u"英会話"_s, u"(?<=英)会"_s, true},
                      MatchCase{"LoneCrIsALineEnd", u"news\r"_s, u"news$"_s, true}),
    test::CaseName{});

struct BadKeyword {
    const char* name;
    QString keyword;
    QStringList messageParts;
};

class BadKeywordTable : public ::testing::TestWithParam<BadKeyword> {};

TEST_P(BadKeywordTable, ThrowsRegexErrorSayingWhatIsWrong) {
    const BadKeyword& c = GetParam();
    try {
        // The result is dropped because for these keywords the call must throw before it has one.
        KeywordMatches(u"ラジオ英会話"_s, c.keyword);
        FAIL() << "no error for " << c.keyword.toStdString();
    } catch (const RegexError& error) {
        // The parts are looked for one by one, so the wording around them is free to change.
        for (const QString& part : c.messageParts)
            EXPECT_TRUE(error.Message().contains(part)) << error.what() << " lacks " << part.toStdString();
    }
}

// Offsets count UTF-16 code units, not bytes: "(ラジオ" fails at 4, its end, where UTF-8 would give
// 10. In a{3,1} the 5 is the position of the closing brace. A lone surrogate is refused in a
// keyword, though the first table accepts one in a title.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadKeywordTable,
    ::testing::Values(
        BadKeyword{"Empty", QString(), {u"empty"_s}},
        BadKeyword{"OpenGroup", u"(ラジオ"_s, {u"offset 4"_s, u"missing closing parenthesis"_s}},
        BadKeyword{"OpenClass", u"[a"_s, {u"offset 2"_s, u"missing terminating ]"_s}},
        BadKeyword{"NothingToRepeat", u"*a"_s, {u"offset 0"_s, u"quantifier does not follow"_s}},
        BadKeyword{"QuantifierOutOfOrder", u"a{3,1}"_s, {u"offset 5"_s, u"out of order"_s}},
        BadKeyword{"LoneSurrogateInKeyword", QString(QChar(0xDC00)), {u"offset 0"_s, u"UTF-16"_s}}),
    test::CaseName{});

TEST(KeywordMatch, EmptyKeywordFailsEvenOnAnEmptyTitle) {
    // With nothing to search the answer could be a plain false, but the keyword must still be
    // refused, so the error does not depend on the title.
    EXPECT_THROW(KeywordMatches(QString(), QString()), RegexError);
}

}  // namespace
}  // namespace kanorive
