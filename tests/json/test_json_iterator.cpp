// The iterator's contract operation by operation: flags, Find, Next with and without a key, Recurse, the
// accessors, and reader faults raised where the iterator reaches them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "core/Errors.h"
#include "json/JsonIterator.h"
#include "support/CaseName.h"

namespace kanorive {
namespace {

using test::PrintTo;

using ::testing::HasSubstr;

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Everything an iterator answers about where it stands, as one comparable text.
std::string Observe(const JsonIterator& it) {
    std::string s = "type=" + std::to_string(static_cast<int>(it.Type())) + " key=" + it.Key().toStdString();
    s += std::string(" flags=") + (it.IsStarting() ? "S" : "-") + (it.IsFinished() ? "F" : "-") +
         (it.IsDescending() ? "D" : "-");
    try {
        s += " str=" + it.AsString().toStdString();
    } catch (const ConversionError&) {
        s += " str=!";
    }
    try {
        s += " int=" + std::to_string(it.AsInteger());
    } catch (const ConversionError&) {
        s += " int=!";
    }
    return s;
}

TEST(JsonIterator, NewIteratorHasReadNothing) {
    JsonIterator it(S("<not json at all"));
    EXPECT_TRUE(it.IsStarting());
    EXPECT_FALSE(it.IsFinished());
    EXPECT_FALSE(it.IsDescending());
    EXPECT_EQ(it.Type(), TJsonToken::None);
    EXPECT_EQ(it.Key(), QString());
    EXPECT_EQ(it.AsString(), QString());
    EXPECT_EQ(it.AsInteger(), 0);
    EXPECT_FALSE(it.Recurse());
}

TEST(JsonIterator, KeepsItsOwnCopyOfTheText) {
    QString text = S(R"({"corners": [{"title": "a"}]})");
    JsonIterator it(text);
    text = S(R"({"corners": [{"title": "changed"}]})");
    ASSERT_TRUE(it.Find(S("corners[0]")));
    ASSERT_TRUE(it.Recurse());
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.AsString(), S("a"));
}

TEST(JsonIterator, FindStandsOnTheElementWithTwoContainersOpen) {
    JsonIterator it(S(R"({"x": {"corners": [9]}, "Corners": [{"id": 1}, "two", 3], "corners": [4]})"));
    ASSERT_TRUE(it.Find(S("corners[1]")));
    EXPECT_EQ(it.Type(), TJsonToken::String);
    EXPECT_EQ(it.Key(), QString());
    EXPECT_EQ(it.AsString(), S("two"));
    EXPECT_FALSE(it.IsStarting());
    EXPECT_FALSE(it.IsFinished());
    // The next values are the array's following elements, then its end; the top-level object stays open.
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.AsInteger(), 3);
    EXPECT_FALSE(it.Next());
    EXPECT_TRUE(it.IsFinished());

    ASSERT_TRUE(it.Find(S("CORNERS[0]")));  // the first member whose name matches without regard to case
    EXPECT_EQ(it.Type(), TJsonToken::StartObject);
    EXPECT_FALSE(it.Find(S("corners[3]")));
}

TEST(JsonIterator, FindAnywhereFindsWhatItFindsAtTheStart) {
    const QString text = S(R"({"corners": [{"id": 1, "sub": {"deep": [1, 2]}}, {"id": 2}, {"id": 3}]})");
    JsonIterator fresh(text);
    ASSERT_TRUE(fresh.Find(S("corners[1]")));
    const std::string expected = Observe(fresh);

    JsonIterator it(text);
    ASSERT_TRUE(it.Find(S("corners[0]")));
    ASSERT_TRUE(it.Recurse());
    ASSERT_TRUE(it.Next());  // id
    ASSERT_TRUE(it.Next());  // sub
    ASSERT_TRUE(it.Recurse());
    ASSERT_TRUE(it.Next());  // deep
    ASSERT_TRUE(it.Recurse());
    EXPECT_TRUE(it.IsDescending());
    ASSERT_TRUE(it.Find(S("corners[1]")));  // in the middle of a record, with descend set
    EXPECT_EQ(Observe(it), expected);
    EXPECT_FALSE(it.IsDescending());

    ASSERT_FALSE(it.Find(S("corners[5]")));  // after the array ended
    ASSERT_TRUE(it.Find(S("corners[1]")));
    EXPECT_EQ(Observe(it), expected);
    ASSERT_TRUE(it.Find(S("corners[2]")));
    ASSERT_TRUE(it.Find(S("corners[1]")));  // backwards
    EXPECT_EQ(Observe(it), expected);
}

TEST(JsonIterator, FalseNextKeepsTypeAndKeyAndStopsEverything) {
    JsonIterator it(S(R"({"corners": [{"id": 5, "obj": {"a": 1}}], "after": 1})"));
    ASSERT_TRUE(it.Find(S("corners[0]")));
    ASSERT_TRUE(it.Recurse());
    ASSERT_TRUE(it.Next());
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.Type(), TJsonToken::StartObject);
    EXPECT_EQ(it.Key(), S("obj"));
    EXPECT_FALSE(it.Next());  // "obj" is passed over whole: the record ends
    EXPECT_TRUE(it.IsFinished());
    EXPECT_EQ(it.Type(), TJsonToken::StartObject);
    EXPECT_EQ(it.Key(), S("obj"));
    EXPECT_FALSE(it.Recurse());  // even though Type names an object
    EXPECT_EQ(it.AsString(), QString());
    EXPECT_EQ(it.AsInteger(), 0);
    const std::string stopped = Observe(it);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(it.Next());
        EXPECT_FALSE(it.Next(S("after")));
    }
    EXPECT_EQ(Observe(it), stopped);
    ASSERT_TRUE(it.Find(S("corners[0]")));
    EXPECT_FALSE(it.IsFinished());
}

TEST(JsonIterator, FalseAnswerAfterIntegerStillReadsAsEmpty) {
    // Type still says Integer after the record ended; the accessors give the empty values, not the number.
    JsonIterator it(S(R"({"corners": [{"id": 77}]})"));
    ASSERT_TRUE(it.Find(S("corners[0]")));
    it.Recurse();
    ASSERT_TRUE(it.Next());
    EXPECT_FALSE(it.Next());
    EXPECT_EQ(it.Type(), TJsonToken::Integer);
    EXPECT_EQ(it.Key(), S("id"));
    EXPECT_EQ(it.AsString(), QString());
    EXPECT_EQ(it.AsInteger(), 0);
}

TEST(JsonIterator, EmptyArrayLeavesTheMemberAsCurrent) {
    JsonIterator it(S(R"({"Corners": []})"));
    EXPECT_FALSE(it.Find(S("corners[0]")));
    EXPECT_TRUE(it.IsFinished());
    EXPECT_EQ(it.Type(), TJsonToken::StartArray);
    EXPECT_EQ(it.Key(), S("Corners"));  // as the document writes it
}

TEST(JsonIterator, RecurseOnlyOnContainersAndNeverMoves) {
    JsonIterator it(S(R"({"corners": [1, [2, 3], {"k": 4}, 5]})"));
    ASSERT_TRUE(it.Find(S("corners[0]")));
    const std::string before = Observe(it);
    EXPECT_FALSE(it.Recurse());
    EXPECT_EQ(Observe(it), before);
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.Type(), TJsonToken::StartArray);
    ASSERT_TRUE(it.Recurse());
    ASSERT_TRUE(it.Recurse());  // twice is still one descent
    EXPECT_EQ(it.Type(), TJsonToken::StartArray);
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.AsInteger(), 2);
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.AsInteger(), 3);
    EXPECT_FALSE(it.Next());  // the inner array ends, and with it this level of the walk
    ASSERT_TRUE(it.Find(S("corners[2]")));
    ASSERT_TRUE(it.Next());  // not entered: the object is passed over whole
    EXPECT_EQ(it.AsInteger(), 5);
}

TEST(JsonIterator, NextWithKeyPassesOverOtherMembersWhole) {
    JsonIterator it(S(R"({"a": {"b": 1, "B": 2}, "list": [{"b": 3}], "B": "top", "b": "second"})"));
    ASSERT_TRUE(it.Next(S("b")));  // enters the top-level object, passes over a and list
    EXPECT_EQ(it.Key(), S("B"));
    EXPECT_EQ(it.AsString(), S("top"));
    ASSERT_TRUE(it.Next(S("B")));
    EXPECT_EQ(it.Key(), S("b"));
    EXPECT_FALSE(it.Next(S("b")));
    EXPECT_TRUE(it.IsFinished());
    EXPECT_EQ(it.Key(), S("b"));
}

TEST(JsonIterator, KeyComparisonIgnoresCaseBeyondAscii) {
    JsonIterator it(S(R"({"ÉPISODES": [{"id": 1}]})"));
    EXPECT_TRUE(it.Find(S("épisodes[0]")));
}

TEST(JsonIterator, TopLevelValueAndOddPaths) {
    JsonIterator scalar(S("\"just text\""));
    ASSERT_TRUE(scalar.Next());
    EXPECT_EQ(scalar.AsString(), S("just text"));
    EXPECT_EQ(scalar.Key(), QString());
    EXPECT_FALSE(scalar.Next());
    EXPECT_FALSE(scalar.Find(S("corners[0]")));

    const QString topArray = S(R"([{"corners": [1]}, "corners"])");
    EXPECT_FALSE(JsonIterator(topArray).Find(S("corners[0]")));
    JsonIterator array(topArray);
    ASSERT_TRUE(array.Next());  // the top-level array is entered and its first element delivered
    EXPECT_EQ(array.Type(), TJsonToken::StartObject);
    EXPECT_EQ(array.Key(), QString());

    JsonIterator doc(S(R"({"corners": [10, 11]})"));
    for (const char* path : {"corners", "corners[]", "corners[x]", "corners[-1]", "corners[1", "corners[+1]"})
        EXPECT_FALSE(doc.Find(S(path))) << path;
    EXPECT_TRUE(doc.Find(S("corners[01]")));
    EXPECT_EQ(doc.AsInteger(), 11);
    EXPECT_FALSE(doc.Find(S("corners[99999999999999999999999]")));
}

// One value read with both accessors: the expected type, the text (nullopt: conversion error) and the
// integer.
struct ValueCase {
    const char* name;
    const char* json;
    TJsonToken type;
    std::optional<const char*> text;
    std::optional<int32_t> integer;
};

class Accessors : public ::testing::TestWithParam<ValueCase> {};

TEST_P(Accessors, ReadTheValueOrRefuseIt) {
    const ValueCase& c = GetParam();
    JsonIterator it(S(R"({"corners": [)") + S(c.json) + S("]}"));
    ASSERT_TRUE(it.Find(S("corners[0]")));
    EXPECT_EQ(it.Type(), c.type);
    if (c.text) {
        EXPECT_EQ(it.AsString(), S(*c.text));
    } else {
        EXPECT_THROW(it.AsString(), ConversionError);
    }
    if (c.integer) {
        EXPECT_EQ(it.AsInteger(), *c.integer);
    } else {
        EXPECT_THROW(it.AsInteger(), ConversionError);
    }
    // A string without escapes can be read as the text holds it, and only such a string.
    const std::optional<std::string_view> plain = it.PlainUtf8();
    const bool plainString =
        c.type == TJsonToken::String && std::string_view(c.json).find('\\') == std::string_view::npos;
    ASSERT_EQ(plain.has_value(), plainString);
    if (plain) {
        EXPECT_EQ(QString::fromUtf8(plain->data(), qsizetype(plain->size())), S(*c.text));
    }
    // The value read after the iterator has moved on answers as it did in place.
    const JsonValueRef here = it.Here();
    it.Next();
    if (c.text) {
        EXPECT_EQ(it.AsString(here), S(*c.text));
    } else {
        EXPECT_THROW(it.AsString(here), ConversionError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    JsonIterator, Accessors,
    ::testing::Values(
        ValueCase{"Null", "null", TJsonToken::Null, "", 0},  //
        ValueCase{"Integer", "12", TJsonToken::Integer, std::nullopt, 12},
        ValueCase{"NumericString", "\"12\"", TJsonToken::String, "12", std::nullopt},
        ValueCase{"IntegerBeyond32BitsKeepsTheLowBits", "4294967298", TJsonToken::Integer, std::nullopt,
                  2},  // 2^32 + 2
        ValueCase{"MinusOne", "-1", TJsonToken::Integer, std::nullopt, -1},
        ValueCase{"MinusZero", "-0", TJsonToken::Integer, std::nullopt, 0},
        ValueCase{"JustBeyondInt32Wraps", "2147483648", TJsonToken::Integer, std::nullopt, INT32_MIN},
        ValueCase{"NegativeBeyond32Bits", "-4294967297", TJsonToken::Integer, std::nullopt, -1},
        ValueCase{"LargestInt64", "9223372036854775807", TJsonToken::Integer, std::nullopt, -1},
        ValueCase{"SmallestInt64", "-9223372036854775808", TJsonToken::Integer, std::nullopt, 0},
        ValueCase{"LargestUint64", "18446744073709551615", TJsonToken::Integer, std::nullopt, -1},
        // Beyond 64 bits a whole number is read as a Float.
        ValueCase{"BeyondUint64IsAFloat", "18446744073709551616", TJsonToken::Float, std::nullopt,
                  std::nullopt},
        ValueCase{"ThirtyDigitsIsAFloat", "123456789012345678901234567890", TJsonToken::Float, std::nullopt,
                  std::nullopt},
        ValueCase{"Fraction", "1.5", TJsonToken::Float, std::nullopt, std::nullopt},
        ValueCase{"Exponent", "1e2", TJsonToken::Float, std::nullopt, std::nullopt},
        ValueCase{"WholeNumberWithAFraction", "1.0", TJsonToken::Float, std::nullopt, std::nullopt},
        ValueCase{"True", "true", TJsonToken::Boolean, std::nullopt, std::nullopt},
        ValueCase{"False", "false", TJsonToken::Boolean, std::nullopt, std::nullopt},
        ValueCase{"Object", "{\"a\": \"b\"}", TJsonToken::StartObject, "", 0},
        ValueCase{"Array", "[\"a\"]", TJsonToken::StartArray, "", 0},
        ValueCase{"EmptyString", "\"\"", TJsonToken::String, "", std::nullopt},
        ValueCase{"EveryEscape", R"("q\"b\\s\/n\nt\tu\u00e9\u30e9\ud83d\ude00")", TJsonToken::String,
                  "q\"b\\s/n\nt\tu\u00e9\u30e9\U0001F600", std::nullopt},
        ValueCase{"Japanese", "\"ラジオ英会話\"", TJsonToken::String, "ラジオ英会話", std::nullopt}),
    test::CaseName{});

TEST(JsonIterator, LoneSurrogateEscapeDecodesToThatUnit) {
    JsonIterator it(S(R"({"corners": ["a\udc00b"]})"));
    ASSERT_TRUE(it.Find(S("corners[0]")));
    const QString s = it.AsString();
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s.at(1).unicode(), 0xDC00);
}

// A lone surrogate escape, high or low, is that unit, as a UTF-16 reader delivers it, and the text reads on:
// one record's odd character never costs the records after it.
struct SurrogateCase {
    const char* name;
    const char* string;  // as the text writes it, between the quotes
    std::u16string units;
};

class SurrogateEscapes : public ::testing::TestWithParam<SurrogateCase> {};

TEST_P(SurrogateEscapes, DecodeToTheirUnitsAndTheTextReadsOn) {
    const SurrogateCase& c = GetParam();
    JsonIterator it(
        S((std::string(R"({"corners": [{"s": ")") + c.string + R"("}, {"s": "next"}]})").c_str()));
    ASSERT_TRUE(it.Find(S("corners[0]")));
    ASSERT_TRUE(it.Recurse());
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.AsString(), QString::fromStdU16String(c.units));
    ASSERT_TRUE(it.Find(S("corners[1]")));
    ASSERT_TRUE(it.Recurse());
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.AsString(), S("next"));
}

INSTANTIATE_TEST_SUITE_P(
    JsonIterator, SurrogateEscapes,
    ::testing::Values(SurrogateCase{"LoneHigh", R"(a\ud800b)", {u'a', 0xD800, u'b'}},
                      SurrogateCase{"LoneHighAtTheEnd", R"(a\uDBFF)", {u'a', 0xDBFF}},
                      SurrogateCase{
                          "LoneHighBeforeAnotherEscape", R"(\ud800\u0041\n)", {0xD800, u'A', u'\n'}},
                      SurrogateCase{"LoneHighBeforeAPair", R"(\ud800\ud83d\ude00)", {0xD800, 0xD83D, 0xDE00}},
                      SurrogateCase{"TwoLoneHigh", R"(\ud800\ud801)", {0xD800, 0xD801}},
                      SurrogateCase{"LoneLow", R"(\udc00)", {0xDC00}},
                      SurrogateCase{"Pair", R"(\ud83d\ude00)", {0xD83D, 0xDE00}},
                      SurrogateCase{"EscapedBackslashBeforeLetters", R"(\\ud800)", u"\\ud800"}),
    test::CaseName{});

TEST(JsonIterator, ALoneHighSurrogateBeforeABadEscapeIsStillAFault) {
    JsonIterator it(S(R"({"corners": ["\ud800\uZZZZ"]})"));
    EXPECT_THROW(
        {
            it.Find(S("corners[0]"));
            it.AsString();
        },
        JsonReaderError);
}

TEST(JsonIterator, EscapedMemberNamesAreDecoded) {
    JsonIterator it(S(R"({"c\u006frners": [{"ti\"tle": 1}]})"));
    ASSERT_TRUE(it.Find(S("corners[0]")));
    it.Recurse();
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.Key(), S("ti\"tle"));
}

// The names as written and as decoded differ; the test must answer for the decoded name only. A name that
// holds quotes must not match the text around a member name either.
TEST(JsonIterator, KeyIsComparesTheDecodedName) {
    JsonIterator it(
        S(R"({"corners": [{"a\"title": 1, "t\u0069tle": 2, "title": 3, "Title": 4, "": 5,)"
          R"( "タイトル": 6, "\u30bf\u30a4トル": 7, "tïtle": 8, "t\u00eftle": 9, "k": "a", "b": 10}]})"));
    ASSERT_TRUE(it.Find(S("corners[0]")));
    it.Recurse();
    const QStringView names[] = {u"title", u"a\"title", u"tle",   u"",
                                 u"Title", u"タイトル", u"tïtle", u"a\", \"b"};
    while (it.Next()) {
        int firstAccepted = -1;
        for (size_t i = 0; i < std::size(names); ++i) {
            EXPECT_EQ(it.KeyIs(names[i]), it.Key() == names[i])
                << it.Key().toStdString() << " / " << names[i].toString().toStdString();
            if (firstAccepted < 0 && it.Key() == names[i]) {
                firstAccepted = int(i);
            }
        }
        EXPECT_EQ(it.KeyIndex(names), firstAccepted) << it.Key().toStdString();
    }
    ASSERT_TRUE(it.Find(S("corners[0]")));
    EXPECT_TRUE(it.KeyIs(u""));  // an array element has no name
    EXPECT_FALSE(it.KeyIs(u"corners"));
}

// Iterators over one text share the tokens read from it: what one has read, or met as a fault, the next one
// answers alike, wherever the first stopped.
TEST(JsonIterator, IteratorsOverOneTextAnswerAsOverTheirOwn) {
    const char* const documents[] = {
        R"({"corners": [{"title": "a", "x": {"y": [1, 2]}}, {"title": "b"}, 3, {"title": "\u00e9"}]})",
        R"({"corners": [{"title": "a"}, {"title": "b", "n": 1.}, {"title": "c"}]})",  // a fault in record 1
    };
    for (const char* document : documents) {
        const auto walk = [](JsonIterator& it) {
            std::string seen;
            try {
                for (int i = 0; it.FindElement(u"corners", uint64_t(i)); ++i) {
                    seen += "|" + Observe(it);
                    it.Recurse();
                    while (it.Next()) {
                        seen += " " + Observe(it);
                    }
                }
            } catch (const JsonReaderError& e) {
                seen += std::string(" fault ") + e.what();
            }
            return seen;
        };
        JsonIterator own(S(document));
        const std::string expected = walk(own);

        const JsonText shared = JsonText::FromString(S(document));
        for (int stopAfter = 0; stopAfter < 4; ++stopAfter) {
            const JsonText copy = shared;  // copies share the tokens too
            JsonIterator first(copy);
            try {
                first.FindElement(u"corners", uint64_t(stopAfter));
            } catch (const JsonReaderError&) {
            }
            JsonIterator second(shared);
            EXPECT_EQ(walk(second), expected) << document << " after " << stopAfter;
        }
    }
}

// Token offsets take 28 bits: a larger text is refused where it starts instead of being misread.
TEST(JsonIterator, RefusesATextTooLargeForItsTokens) {
    QByteArray text(0x0FFFFFF1, ' ');
    text[0] = '{';
    JsonIterator it{JsonText(std::move(text))};
    try {
        it.Next();
        FAIL() << "no error";
    } catch (const JsonReaderError& e) {
        EXPECT_THAT(e.what(), HasSubstr("too large"));
    }
}

TEST(JsonIterator, ConversionErrorNamesTheValue) {
    JsonIterator it(S(R"({"corners": [{"title": 12.5}]})"));
    ASSERT_TRUE(it.Find(S("corners[0]")));
    it.Recurse();
    ASSERT_TRUE(it.Next());
    try {
        (void)it.AsString();
        FAIL() << "no conversion error";
    } catch (const ConversionError& e) {
        EXPECT_THAT(e.what(), HasSubstr("12.5"));
        EXPECT_THAT(e.what(), HasSubstr("title"));
    }
}

TEST(JsonIterator, NothingAndNoErrorForDocumentsWithoutRecords) {
    for (const char* text :
         {"", "   \t ", "{}", "[]", "5", "null", R"({"corners": {}})", R"({"corners": "x"})",
          R"({"corners": []})", R"({"other": [1]})", R"({"x": {"corners": [1]}})"}) {
        JsonIterator it(S(text));
        EXPECT_FALSE(it.Find(S("corners[0]"))) << text;
        EXPECT_FALSE(it.Find(S("corners[0]"))) << text;
    }
}

// A fault: where the first Find or the following steps meet it, and what the message says.
struct FaultCase {
    const char* name;
    const char* json;
    int recordsBeforeFault;  // Finds that answer true before one raises
    const char* path;
    int position;
    const char* what;
};

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, RaisedWhereReachedWithPathLineAndPosition) {
    const FaultCase& c = GetParam();
    JsonIterator it(S(c.json));  // building never raises
    int records = 0;
    try {
        for (;; ++records) {
            if (!it.Find(S("corners[") + QString::number(records) + u']'))
                FAIL() << "no fault met";
            if (it.Recurse()) {
                while (it.Next()) {
                }
            }
        }
    } catch (const JsonReaderError& e) {
        EXPECT_EQ(records, c.recordsBeforeFault);
        const std::string where =
            std::string("Path '") + c.path + "', line 1, position " + std::to_string(c.position) + ".";
        EXPECT_THAT(e.what(), HasSubstr(where));
        EXPECT_THAT(e.what(), HasSubstr(c.what));
    }
    // The place of the fault does not move: the same step raises again.
    EXPECT_THROW(
        {
            it.Find(S("corners[") + QString::number(records) + u']');
            if (it.Recurse()) {
                while (it.Next()) {
                }
            }
        },
        JsonReaderError);
}

INSTANTIATE_TEST_SUITE_P(
    JsonIterator, Faults,
    ::testing::Values(
        FaultCase{"Html", "<html><body>503</body></html>", 0, "", 1, "(found '<')"},
        FaultCase{"LeadingSpaceThenGarbage", "  x", 0, "", 3, "(found 'x')"},
        FaultCase{"BadValueInSecondRecord", R"({"corners":[{"id":1,"title":"x"},{"id":2,"title":tru}]})", 1,
                  "corners[1].title", 53, "Invalid value (found '}')"},
        FaultCase{"MissingCommaBetweenMembers", R"({"corners":[{"id":1 "title":"x"}]})", 0, "corners[0].id",
                  21, "Expected ',' or '}'"},
        FaultCase{"UnterminatedDocument", R"({"corners":[{"id":1},)", 1, "corners[0]", 21,
                  "the end of the text"},
        FaultCase{"UnterminatedString", R"({"corners":[{"id":"abc)", 0, "corners[0].id", 22, "Unterminated"},
        FaultCase{"FaultInsideASkippedMember", R"({"a":[1,2,{"b":[x]}],"corners":[{"id":1}]})", 0, "a[2].b",
                  17, "(found 'x')"},
        FaultCase{"FaultInsideASkippedRecordMember", R"({"corners":[{"n":{"z":[1,}},{"id":2}]})", 0,
                  "corners[0].n.z[0]", 26, "(found '}')"},
        FaultCase{"QuotedPathSegment", R"({"corners":[{"a b":[},{}]})", 0, "corners[0]['a b']", 21,
                  "(found '}')"},
        FaultCase{"ControlCharacterInString", "{\"corners\":[{\"t\":\"a\x01\"}]}", 0, "corners[0].t", 20,
                  "U+0001"},
        FaultCase{"NumberTooBig", R"({"corners":[{"id":1e400}]})", 0, "corners[0].id", 19, "Number too big"},
        // Faults in the top-level object and in the arrays and objects directly in it.
        FaultCase{"MissingColonAtTopLevel", R"({"corners" [1]})", 0, "corners", 12, "Expected ':'"},
        FaultCase{"MissingCommaAtTopLevel", R"({"a": 1 "corners": []})", 0, "a", 9, "Expected ',' or '}'"},
        FaultCase{"MissingCommaBetweenRecords", R"({"corners": [{"id":1} {"id":2}]})", 1, "corners[0]", 23,
                  "Expected ',' or ']' after an array element (found '{')"},
        FaultCase{"TrailingCommaInRecords", R"({"corners": [1,]})", 1, "corners[0]", 16,
                  "Invalid value (found ']')"},
        FaultCase{"TrailingCommaAtTopLevel", R"({"a":1,})", 0, "a", 8, "Expected a member name"},
        FaultCase{"TopLevelArrayMissingComma", "[1 2]", 0, "[0]", 4, "(found '2')"},
        FaultCase{"BadEscapeInTopLevelName", R"({"a\x": 1})", 0, "", 4, "Invalid escape"},
        FaultCase{"FaultInNestedMemberObject", R"({"meta": {"x": [1, 2}, "corners": []})", 0, "meta.x[1]", 21,
                  "(found '}')"},
        // Positions count UTF-16 units: the emoji is two, each kana one.
        FaultCase{"PositionInUtf16Units", "{\"corners\":[{\"t\":\"\xF0\x9F\x98\x80ラジオ\"},{\"t\":?}]}", 1,
                  "corners[1].t", 32, "(found '?')"}),
    test::CaseName{});

TEST(JsonIterator, EmbeddedNulIsAFaultNotTheEndOfTheText) {
    // The UTF-8 decoder keeps a NUL byte as U+0000; what follows it must still be seen as a fault.
    const QString text = S("{\"corners\":[{\"id\":1}") + QChar(0) + S("]}");
    JsonIterator it(text);
    ASSERT_TRUE(it.Find(S("corners[0]")));
    EXPECT_THROW(it.Find(S("corners[1]")), JsonReaderError);
    JsonIterator empty(QString(QChar(0)));
    EXPECT_THROW(empty.Find(S("corners[0]")), JsonReaderError);
}

TEST(JsonIterator, FaultAfterTheTopLevelObjectIsNeverReached) {
    JsonIterator it(S(R"({"corners":[{"id":1}]} <trailing garbage)"));
    ASSERT_TRUE(it.Find(S("corners[0]")));
    EXPECT_FALSE(it.Find(S("corners[1]")));
    EXPECT_FALSE(it.Next());
    // After a bare top-level value the next read does reach it.
    JsonIterator bare(S("5 x"));
    EXPECT_THROW(bare.Find(S("corners[0]")), JsonReaderError);
}

TEST(JsonIterator, AFailedReadMovesNothing) {
    JsonIterator it(S(R"({"corners":[{"id":1,"obj":{"a":1,"b":x}}]})"));
    ASSERT_TRUE(it.Find(S("corners[0]")));
    ASSERT_TRUE(it.Recurse());
    ASSERT_TRUE(it.Next());
    ASSERT_TRUE(it.Next());
    ASSERT_TRUE(it.Recurse());
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.Key(), S("a"));
    const std::string onA = Observe(it);
    EXPECT_THROW(it.Next(), JsonReaderError);
    EXPECT_EQ(Observe(it), onA);
    EXPECT_THROW(it.Next(), JsonReaderError);
    EXPECT_EQ(Observe(it), onA);

    JsonIterator entering(S(R"({"corners":[{"obj":{x}}]})"));
    ASSERT_TRUE(entering.Find(S("corners[0]")));
    ASSERT_TRUE(entering.Recurse());
    ASSERT_TRUE(entering.Next());
    ASSERT_TRUE(entering.Recurse());
    const std::string descending = Observe(entering);
    EXPECT_THROW(entering.Next(), JsonReaderError);
    EXPECT_EQ(Observe(entering), descending);
}

}  // namespace
}  // namespace kanorive
