// The record walk: what it delivers for records of every shape, deep nesting, and a differential check that
// the resuming Find of one iterator answers exactly what a fresh iterator's Find answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <QFile>
#include <QString>
#include <QStringList>

#include "core/Errors.h"
#include "json/JsonIterator.h"
#include "json/RecordWalk.h"
#include "support/CaseName.h"

namespace kanorive {
namespace {

using test::PrintTo;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

QString S(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// The current value in a few characters: strings and integers by value, other kinds by a sign.
std::string Value(const JsonIterator& it) {
    // Floats, booleans and nulls show only their kind, so two walks that differ just in such a
    // value give equal lists.
    switch (it.Type()) {
        case TJsonToken::String:
            return it.AsString().toStdString();
        case TJsonToken::Integer:
            return std::to_string(it.AsInteger());
        case TJsonToken::Float:
            return "float";
        case TJsonToken::Boolean:
            return "bool";
        case TJsonToken::Null:
            return "null";
        case TJsonToken::StartObject:
            return "{";
        case TJsonToken::StartArray:
            return "[";
        default:
            return "?";
    }
}

// "record:key=value" for each delivered member, as WalkRecords delivers them.
std::vector<std::string> Walk(const std::string& json, const std::string& prefix = "corners[") {
    // An array element has an empty key, so "0:=3" reads as record 0, no key, value 3. A fault
    // raised by the walk is not caught here: it leaves as an exception and the entries gathered so
    // far are lost.
    std::vector<std::string> out;
    JsonIterator it(S(json));
    WalkRecords(it, S(prefix), [&](JsonIterator& i, int record) {
        out.push_back(std::to_string(record) + ":" + i.Key().toStdString() + "=" + Value(i));
    });
    return out;
}

// One row for both tables, Delivers and DeliversAtOwnLevel. The same JSON can need different lists
// in the two, because the first walk enters nested containers and the second passes over them.
struct WalkCase {
    const char* name;
    const char* json;
    std::vector<std::string> delivered;
};

class Delivers : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Delivers, ExactlyTheseMembers) {
    // Order and count both matter, and an empty list demands that nothing at all is delivered.
    EXPECT_THAT(Walk(GetParam().json), ElementsAreArray(GetParam().delivered));
}

// The rule behind the rows: a container is delivered, then entered, and the first container that
// runs out ends the record. In {"a": 1, "b": {"c": 2}, "e": 5} the end of b comes after c, so e is
// not delivered. A bare value cannot be entered, so the walk goes on to the elements after it:
// with "s" first, record 0 delivers the object of record 1 and its id, and record 1 then delivers
// that id again under its own number.
INSTANTIATE_TEST_SUITE_P(
    RecordWalk, Delivers,
    ::testing::Values(
        WalkCase{"TwoFlatRecords",
                 R"({"corners": [{"id": 1, "title": "x"}, {"id": 2, "title": "y"}]})",
                 {"0:id=1", "0:title=x", "1:id=2", "1:title=y"}},
        WalkCase{"EveryScalarKind",
                 R"({"corners": [{"s": "t", "i": -3, "f": 0.5, "b": true, "n": null}]})",
                 {"0:s=t", "0:i=-3", "0:f=float", "0:b=bool", "0:n=null"}},
        WalkCase{"NestedContainersAreEnteredAndEndTheRecord",
                 R"({"corners": [{"a": 1, "b": {"c": 2, "d": [3, 4]}, "e": 5}]})",
                 {"0:a=1", "0:b={", "0:c=2", "0:d=[", "0:=3", "0:=4"}},
        WalkCase{"NestedObjectEndsTheRecord",
                 R"({"corners": [{"a": 1, "b": {"c": 2}, "e": 5}, {"f": 6}]})",
                 {"0:a=1", "0:b={", "0:c=2", "1:f=6"}},
        WalkCase{"EmptyObjectEndsTheRecord", R"({"corners": [{"a": {}, "b": 1}]})", {"0:a={"}},
        WalkCase{"EmptyArrayEndsTheRecord", R"({"corners": [{"a": [], "b": 1}]})", {"0:a=["}},
        WalkCase{"EmptyRecord", R"({"corners": [{}, {"id": 1}]})", {"1:id=1"}},
        WalkCase{"BareStringRewalksTheFollowingRecords",
                 R"({"corners": ["s", {"id": 1}, {"id": 2}]})",
                 {"0:={", "0:id=1", "1:id=1", "2:id=2"}},
        WalkCase{"BareValuesDeliverTheFollowingElements",
                 R"({"corners": ["a", 7, {"id": 1, "x": [5]}, "z"]})",
                 {"0:=7", "0:={", "0:id=1", "0:x=[", "0:=5",  //
                  "1:={", "1:id=1", "1:x=[", "1:=5",          //
                  "2:id=1", "2:x=[", "2:=5"}},                // "z" is the last element: nothing follows it
        WalkCase{"BareLastRecordDeliversNothing", R"({"corners": [{"id": 1}, "last"]})", {"0:id=1"}},
        WalkCase{
            "ArrayRecord", R"({"corners": [[1, [2], 3], {"id": 4}]})", {"0:=1", "0:=[", "0:=2", "1:id=4"}},
        WalkCase{"NameMatchesWithoutRegardToCase", R"({"CoRnErS": [{"id": 7}]})", {"0:id=7"}},
        WalkCase{"OnlyTheFirstMatchingMemberCounts",
                 R"({"Corners": [{"id": 1}], "corners": [{"id": 2}, {"id": 3}]})",
                 {"0:id=1"}},
        WalkCase{
            "OtherMembersAroundArePassedOver",
            R"({"meta": {"corners": [{"id": 0}]}, "list": [[{"id": 9}]], "corners": [{"id": 1}], "tail": 2})",
            {"0:id=1"}},
        WalkCase{"NestedCornersIsNotFound", R"({"x": {"corners": [{"id": 1}]}})", {}},
        WalkCase{"EmptyArray", R"({"corners": []})", {}},
        WalkCase{"NoMember", R"({"other": [{"id": 1}]})", {}},
        WalkCase{"MemberNotAnArray", R"({"corners": {"0": {"id": 1}}})", {}},
        WalkCase{"TopLevelArray", R"([{"corners": [{"id": 1}]}])", {}},
        WalkCase{"TopLevelString", R"("x")", {}}, WalkCase{"EmptyText", "", {}},
        WalkCase{"WhiteSpace", " \t\r\n ", {}}),
    test::CaseName{});

// "record:key=value" for each member WalkRecordsAtOwnLevel delivers, and "done record" after each record.
std::vector<std::string> WalkOwnLevel(const std::string& json) {
    std::vector<std::string> out;
    JsonIterator it(S(json));
    // The second callback runs once a record is finished, also for an empty or bare one, so "done
    // 1" with no "1:" entry before it means that record 1 exists but has no members.
    WalkRecordsAtOwnLevel(
        it, S("corners["),
        [&](JsonIterator& i, int record) {
            out.push_back(std::to_string(record) + ":" + i.Key().toStdString() + "=" + Value(i));
        },
        [&](JsonIterator&, int record) { out.push_back("done " + std::to_string(record)); });
    return out;
}

class DeliversAtOwnLevel : public ::testing::TestWithParam<WalkCase> {};

TEST_P(DeliversAtOwnLevel, ExactlyTheRecordsOwnMembers) {
    EXPECT_THAT(WalkOwnLevel(GetParam().json), ElementsAreArray(GetParam().delivered));
}

// Here a container is delivered as one member and the walk goes on behind it: "e" after the nested
// "b" arrives, unlike in the table above. A bare value gives only its "done" entry and does not
// spill into the following records.
INSTANTIATE_TEST_SUITE_P(
    RecordWalk, DeliversAtOwnLevel,
    ::testing::Values(
        WalkCase{"NestedContainersArePassedOverWhole",
                 R"({"corners": [{"a": 1, "b": {"c": 2, "d": [3, 4]}, "e": 5}, {"f": 6}]})",
                 {"0:a=1", "0:b={", "0:e=5", "done 0", "1:f=6", "done 1"}},
        WalkCase{
            "NestedKeysNeverCount",
            R"({"corners": [{"x": {"title": "n", "y": {"title": "m"}}, "title": "own", "z": [{"title": "k"}]}]})",
            {"0:x={", "0:title=own", "0:z=[", "done 0"}},
        WalkCase{"EmptyContainersAndRecords",
                 R"({"corners": [{"a": {}, "b": []}, {}, {"c": 1}]})",
                 {"0:a={", "0:b=[", "done 0", "done 1", "2:c=1", "done 2"}},
        WalkCase{"BareRecordsHaveNoMembers",
                 R"({"corners": ["s", 7, {"id": 1}, null]})",
                 {"done 0", "done 1", "2:id=1", "done 2", "done 3"}},
        WalkCase{"ArrayRecordGivesItsElements",
                 R"({"corners": [[1, [2], 3], {"id": 4}]})",
                 {"0:=1", "0:=[", "0:=3", "done 0", "1:id=4", "done 1"}},
        WalkCase{"NoRecords", R"({"corners": []})", {}}),
    test::CaseName{});

// The prefix alone selects the array, so the id 9 under "corners" must not show up. Record 1 ends
// with the object x, which is why z is absent although "done 1" still follows.
TEST(RecordWalk, EpisodesPrefixAndRecordDone) {
    std::vector<std::string> out;
    JsonIterator it(S(R"({"episodes": [{"id": 1}, {"x": {"y": 2}, "z": 3}], "corners": [{"id": 9}]})"));
    WalkRecords(
        it, S("episodes["),
        [&](JsonIterator& i, int record) {
            out.push_back(std::to_string(record) + ":" + i.Key().toStdString());
        },
        [&](JsonIterator& i, int record) {
            // The record callback comes only after Next has found nothing more, so the iterator is
            // still finished when the callback sees it.
            EXPECT_TRUE(i.IsFinished());
            out.push_back("done " + std::to_string(record));
        });
    EXPECT_THAT(out, ElementsAre("0:id", "done 0", "1:x", "1:y", "done 1"));
}

TEST(RecordWalk, WorkMayReadPastTheEndOfItsRecord) {
    // A pass that reads eight positions, as the corner search does, over records of two and of ten members.
    std::vector<std::string> out;
    JsonIterator it(S(R"({"corners": [{"id": 1, "title": "short"},)"
                      R"( {"p1": 2, "p2": "a", "p3": 3, "p4": 4, "p5": 5, "p6": 6, "p7": "s7", "p8": "s8",)"
                      R"( "p9": 9, "p10": "b"}]})"));
    WalkRecords(it, S("corners["), [&](JsonIterator& i, int record) {
        // The callback moves the iterator itself: one Next to the second member, five to the
        // seventh, one more to the eighth. The walk then continues from wherever the callback
        // stopped.
        const int32_t first = i.AsInteger();
        i.Next();
        const QString title = i.AsString();
        for (int k = 0; k < 5; ++k)
            i.Next();
        const QString site = i.AsString();
        i.Next();
        const QString corner = i.AsString();
        out.push_back(std::to_string(record) + ":" + std::to_string(first) + "," + title.toStdString() + "," +
                      site.toStdString() + "," + corner.toStdString() + (i.IsFinished() ? " end" : ""));
    });
    // Record 0 has two members, so the later reads give empty strings and a finished iterator.
    // Record 1 has ten: the first call uses p1, p2, p7 and p8, the walk's own Next lands on p9,
    // and a second call reads 9 and "b" before it runs out.
    EXPECT_THAT(out, ElementsAre("0:1,short,, end", "1:2,a,s7,s8", "1:9,b,, end"));
}

TEST(RecordWalk, FaultIsRaisedOnlyWhenTheWalkGetsThere) {
    std::vector<std::string> seen;
    JsonIterator it(S(R"({"corners": [{"id": 1}, {"id": 2}, {"id": 3, "title": @}]})"));
    try {
        WalkRecords(it, S("corners["), [&](JsonIterator& i, int record) {
            seen.push_back(std::to_string(record) + ":" + Value(i));
        });
        FAIL() << "no fault raised";
    } catch (const JsonReaderError& e) {
        // The '@' is the 55th character of the text, and the path names the member whose value is
        // broken, not just its record.
        EXPECT_THAT(e.what(), ::testing::HasSubstr("Path 'corners[2].title', line 1, position 55."));
    }
    // The id of record 2 stands before the broken title and is still delivered, so members must
    // reach the callback before the rest of their record has been read.
    EXPECT_THAT(seen, ElementsAre("0:1", "1:2", "2:3"));
}

TEST(RecordWalk, WalksTheNewArrivalsFixture) {
    QFile file(QStringLiteral(KANORIVE_FIXTURES_DIR "/new_arrivals.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    JsonIterator it(QString::fromUtf8(file.readAll()));
    // Gets one entry for each finished record, so its size is the number of records, not of
    // members.
    std::vector<int> members;
    QStringList keys;
    WalkRecords(
        it, QStringLiteral("corners["),
        [&](JsonIterator& i, int record) {
            if (record == 0)
                keys << i.Key();
        },
        [&](JsonIterator&, int record) { members.push_back(record); });
    EXPECT_EQ(members.size(), 21u);
    // Only record 0 adds its keys, in the order of the text. A container in the middle of that
    // record would end the walk there and shorten this list.
    EXPECT_EQ(keys.join(u','), QStringLiteral("id,title,radio_broadcast,corner_name,onair_date,thumbnail_url,"
                                              "series_site_id,corner_site_id,started_at,corner_original"));
}

// Deep nesting: 100,000 levels, entered, passed over and broken off, without recursion anywhere.
constexpr int kDepth = 100000;

// Nest("[", "]", 3) gives "[[[]]]": the innermost level is empty. Both strings are repeated by a
// plain loop, and the reserve covers the exact final size.
std::string Nest(const char* open, const char* close, int depth) {
    std::string s;
    s.reserve(size_t(depth) * (strlen(open) + strlen(close)));
    for (int i = 0; i < depth; ++i)
        s += open;
    for (int i = 0; i < depth; ++i)
        s += close;
    return s;
}

// The outermost array is the record itself, which is found and entered but not delivered, so
// kDepth levels give kDepth - 1 deliveries. The innermost, empty array then ends record 0, and the
// walk must still find record 1 behind all the closing brackets.
TEST(RecordWalk, DeepArraysAreEnteredLevelByLevel) {
    const std::string json = R"({"corners": [)" + Nest("[", "]", kDepth) + R"(, {"id": 1}]})";
    int levels = 0;
    std::vector<std::string> rest;
    JsonIterator it(S(json));
    WalkRecords(it, S("corners["), [&](JsonIterator& i, int record) {
        if (record == 0 && i.Type() == TJsonToken::StartArray && i.Key().isEmpty())
            ++levels;
        else
            rest.push_back(std::to_string(record) + ":" + Value(i));
    });
    EXPECT_EQ(levels, kDepth - 1);
    EXPECT_THAT(rest, ElementsAre("1:1"));
}

// Each level holds one member "a", and only the innermost value is the integer 1. The outermost
// object is the record, but its member counts, so kDepth objects give exactly kDepth deliveries.
TEST(RecordWalk, DeepObjectsAreEnteredLevelByLevel) {
    std::string deep;
    for (int i = 0; i < kDepth; ++i)
        deep += R"({"a":)";
    deep += "1" + std::string(kDepth, '}');
    int members = 0;
    JsonIterator it(S(R"({"corners": [)" + deep + "]}"));
    WalkRecords(it, S("corners["), [&](JsonIterator& i, int) {
        ++members;
        if (i.Type() == TJsonToken::Integer) {
            EXPECT_EQ(i.AsInteger(), 1);
        }
    });
    EXPECT_EQ(members, kDepth);
}

// The nesting under "x" has to be skipped to reach "corners" and adds nothing. Record 0 gives
// kDepth - 1 arrays, record 1 gives id and y, and entering y gives another kDepth - 1: 200,000 in
// all.
TEST(RecordWalk, DeepMembersArePassedOver) {
    EXPECT_THAT(Walk(R"({"x": )" + Nest("[", "]", kDepth) + R"(, "corners": [)" + Nest("[", "]", kDepth) +
                     R"(, {"id": 1, "y": )" + Nest("[", "]", kDepth) + "}]}")
                    .size(),
                kDepth - 1 + 2 + kDepth - 1);
}

// The member b behind the nesting proves that the walk comes back to the record's own level after
// passing over 100,000 brackets.
TEST(RecordWalk, DeepMembersArePassedOverAtOwnLevel) {
    EXPECT_THAT(WalkOwnLevel(R"({"corners": [{"a": )" + Nest("[", "]", kDepth) + R"(, "b": 1}]})"),
                ElementsAre("0:a=[", "0:b=1", "done 0"));
}

TEST(RecordWalk, DeepUnclosedNestingRaisesAShortMessage) {
    JsonIterator it(S(R"({"corners": [)" + std::string(kDepth, '[')));
    try {
        WalkRecords(it, S("corners["), [](JsonIterator&, int) {});
        FAIL() << "no fault raised";
    } catch (const JsonReaderError& e) {
        // A path that spelled out each of the 100,000 levels would be far longer than this, so the
        // message must keep its length independent of the depth.
        EXPECT_LT(std::string(e.what()).size(), 400u);
        EXPECT_THAT(e.what(), ::testing::HasSubstr("the end of the text"));
        // The opening {"corners": [ is 13 characters long and kDepth brackets follow, so the text
        // ends at position 100013.
        EXPECT_THAT(e.what(), ::testing::HasSubstr("position " + std::to_string(13 + kDepth) + "."));
    }
}

// --- Differential: one iterator walking on against a fresh iterator for every single Find. ---

// Everything one record's walk observes after Find on `it`, including a fault's message.
std::vector<std::string> ObserveRecord(JsonIterator& it, int index) {
    // The walk is spelled out with Find, Recurse and Next instead of WalkRecords, so that the
    // iterator's answers and flags after each call can be compared. The iterator is left wherever
    // the walk ended, and the next call on it starts from there.
    std::vector<std::string> out;
    // The answer is an argument, so the call that produced it has already moved the iterator when
    // the type, key and flags are read. One entry thus describes the position after that call.
    auto state = [&](const char* what, bool answer) {
        std::string s = std::string(what) + (answer ? "+" : "-") + " t" + std::to_string(int(it.Type())) +
                        " k" + it.Key().toStdString() + (it.IsStarting() ? " S" : "") +
                        (it.IsFinished() ? " F" : "") + (it.IsDescending() ? " D" : "");
        // Both conversions are tried on each token whatever its type. A refused one is noted as
        // "s!" or "i!" and the walk goes on, so refusals are compared too.
        try {
            s += " s" + it.AsString().toStdString();
        } catch (const ConversionError&) {
            s += " s!";
        }
        try {
            s += " i" + std::to_string(it.AsInteger());
        } catch (const ConversionError&) {
            s += " i!";
        }
        out.push_back(s);
    };
    try {
        const bool found = it.Find(QStringLiteral("corners[%1]").arg(index));
        state("find", found);
        // A missing record leaves a single "find-" entry, which still holds the position and flags
        // of the iterator after the failed Find.
        if (!found)
            return out;
        state("recurse", it.Recurse());
        for (;;) {
            const bool more = it.Next();
            state("next", more);
            if (!more)
                break;
            // The answer of this Recurse is not recorded, but its effect shows in the next entry:
            // either the first item inside the container or the end of the record.
            const TJsonToken t = it.Type();
            if (t == TJsonToken::StartObject || t == TJsonToken::StartArray)
                it.Recurse();
        }
    } catch (const JsonReaderError& e) {
        // The whole message is kept, so a resumed iterator has to report the same path, line and
        // position as a fresh one.
        out.push_back(std::string("fault ") + e.what());
    }
    return out;
}

// Checks every index up to two past the last record, walked forwards, backwards and with stray Finds in
// between, against a fresh iterator per index.
void ExpectSameAsFresh(const QString& text, int records) {
    // The reference lists: each index gets an iterator of its own, so no earlier Find can
    // influence the answer.
    std::vector<std::vector<std::string>> fresh;
    for (int i = 0; i < records + 2; ++i) {
        JsonIterator it(text);
        fresh.push_back(ObserveRecord(it, i));
    }
    JsonIterator forward(text);
    for (int i = 0; i < records + 2; ++i)
        ASSERT_EQ(ObserveRecord(forward, i), fresh[size_t(i)]) << "forward, record " << i;
    // Starts at an index past the end and then asks for earlier and earlier records, so Find has
    // to answer although the iterator has already gone beyond the wanted one.
    JsonIterator backward(text);
    for (int i = records + 1; i >= 0; --i)
        ASSERT_EQ(ObserveRecord(backward, i), fresh[size_t(i)]) << "backward, record " << i;
    JsonIterator stray(text);
    for (int i = 0; i < records + 2; ++i) {
        try {
            // Jumps around within the checked range: with 20 records the indexes run 0, 7, 14, 21,
            // 6 and so on. The answers are ignored, because only the state they leave behind
            // matters for the ObserveRecord below.
            stray.Find(QStringLiteral("corners[%1]").arg((i * 7) % (records + 2)));
            stray.Recurse();
            stray.Next();
            stray.Find(QStringLiteral("CORNERS[%1]").arg(i + 1));
            stray.Next();
            // No text used in these tests has a member "other", so this Find fails and the
            // comparison starts from an iterator whose last search found nothing. A fault in an
            // earlier step skips the rest of the block, and the iterator must still be usable
            // afterwards.
            stray.Find(QStringLiteral("other[0]"));
        } catch (const JsonReaderError&) {
        }
        ASSERT_EQ(ObserveRecord(stray, i), fresh[size_t(i)]) << "stray, record " << i;
    }

    // WalkRecords on one iterator delivers what fresh iterators observe record by record.
    std::vector<std::string> walked;
    JsonIterator it(text);
    try {
        WalkRecords(it, QStringLiteral("corners["), [&](JsonIterator& i, int record) {
            walked.push_back(std::to_string(record) + " " + i.Key().toStdString() + "=" + Value(i));
        });
    } catch (const JsonReaderError& e) {
        walked.push_back(std::string("fault ") + e.what());
    }
    std::vector<std::string> expected;
    // Stops at the first missing record or the first fault, as WalkRecords does. The range must
    // cover the records actually found: WalkRecords knows no such limit, and a longer array would
    // make the two lists differ.
    for (int i = 0; i < records + 2; ++i) {
        JsonIterator one(text);
        try {
            if (!one.Find(QStringLiteral("corners[%1]").arg(i)))
                break;
            one.Recurse();
            while (one.Next()) {
                expected.push_back(std::to_string(i) + " " + one.Key().toStdString() + "=" + Value(one));
                if (one.Type() == TJsonToken::StartObject || one.Type() == TJsonToken::StartArray)
                    one.Recurse();
            }
        } catch (const JsonReaderError& e) {
            expected.push_back(std::string("fault ") + e.what());
            break;
        }
    }
    ASSERT_EQ(walked, expected);
}

TEST(RecordWalkDifferential, InterleavedOddRecords) {
    const QString text =
        S(R"({"meta": {"corners": [1]}, "pre": [[{"corners": 2}]], "corners": [)"
          R"({"id": 1, "title": "a", "deep": {"x": [1, {"y": 2}], "z": 3}, "after": 4},)"
          R"("bare", 5, null, true, 1.5, [], {}, [1, [2, 3], {"k": "v"}],)"
          R"({"id": 2, "title": "b"}, {"e": {}}, {"f": []}, "tail-string", [[[]]],)"
          R"({"id": 4294967298, "big": 123456789012345678901234567890, "s": "\u00e9\ud83d\ude00"}],)"
          R"("Corners": [{"id": 99}], "post": {"a": [1, 2]}})");
    // The array has 15 records, so the indexes 0 to 21 include seven that do not exist. The second
    // "Corners" must not supply any of them.
    ExpectSameAsFresh(text, 20);
}

TEST(RecordWalkDifferential, FaultAfterSomeRecords) {
    // The three texts break in different places: in a later member of record 3, by ending inside
    // record 2, and inside an object nested in the array that is record 1. Records before the
    // fault must still be answered, and those behind it must give the same fault as a fresh
    // iterator.
    ExpectSameAsFresh(
        S(R"({"corners": [{"id": 1}, "x", {"id": [2, {"a": 3}]}, {"id": 4, "t": wrong}, {"id": 5}]})"), 5);
    ExpectSameAsFresh(S(R"({"corners": [{"id": 1}, {"id": 2}, {"id": 3)"), 3);
    ExpectSameAsFresh(S(R"({"corners": [{"id": 1}, [1, 2, {"x": oops}], {"id": 3}]})"), 3);
}

// Random documents of odd shapes, some of them cut short or with a broken character.
class RandomDocument {
public:
    explicit RandomDocument(unsigned seed) : rng_(seed) {}

    // Sets *records to the number of elements written into the main array. The damage at the end
    // comes after that count, so a shortened text may hold fewer.
    std::string Make(int* records) {
        std::string s = "{";
        const int before = Pick(3);
        for (int i = 0; i < before; ++i)
            s += Name() + ":" + Value(2) + ",";
        *records = Pick(8);
        s += Pick(4) == 0 ? "\"CORNERS\":[" : "\"corners\":[";
        for (int i = 0; i < *records; ++i)
            s += (i ? "," : "") + (Pick(3) == 0 ? Value(3) : Record());
        s += "]";
        // A second "corners" member behind the first one, to show up as a difference if a search
        // that runs out of records went on to it.
        if (Pick(3) == 0)
            s += ",\"corners\":[{\"id\":0}]";
        s += ",\"tail\":" + Value(2) + "}";
        // Two of six outcomes damage the text. A cut keeps 0 to size - 1 characters, so at least
        // one is lost and the text may become empty. A replacement puts one of seven characters at
        // a random place and may happen to write the one already there. The other four leave the
        // JSON valid.
        switch (Pick(6)) {
            case 0:
                s.resize(size_t(Pick(int(s.size()))));
                break;
            case 1:
                s[size_t(Pick(int(s.size())))] = "x}],:\"["[Pick(7)];
                break;
            default:
                break;
        }
        return s;
    }

private:
    // Gives 0 to n - 1. The guard is needed because the distribution requires a range that is not
    // empty. The standard does not fix which numbers uniform_int_distribution draws, so the same
    // seed may give other documents with another standard library.
    int Pick(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    std::string Name() {
        // Includes a name equal to "corners" but for case, the empty name that array elements also
        // show, and a name written with an escape, which reads as "ab". The bound in Pick(6) must
        // match the number of entries.
        static const char* const names[] = {"\"id\"", "\"title\"", "\"Corners\"",
                                            "\"x\"",  "\"\"",      "\"a\\u0062\""};
        return names[Pick(6)];
    }
    std::string Record() {
        std::string s = "{";
        const int members = Pick(6);
        for (int i = 0; i < members; ++i)
            s += (i ? "," : "") + Name() + ":" + Value(3);
        return s + "}";
    }
    std::string Value(int depth) {
        // Kinds 0 to 6 are scalars and 7 to 10 are containers. At depth 0 only scalars can be
        // drawn, which ends the recursion: Value(3) nests at most three containers.
        switch (Pick(depth > 0 ? 11 : 7)) {
            case 0:
                return "\"s" + std::to_string(Pick(100)) + "\"";
            case 1:
                return std::to_string(Pick(1000) - 500);
            case 2:
                // Two more than 2 to the power 32, so it does not fit an int32.
                return "4294967298";
            case 3:
                return "2.5";
            case 4:
                return Pick(2) ? "true" : "false";
            case 5:
                return "null";
            case 6:
                return "\"\\\"q\\u00e9\"";
            case 7:
                return "[]";
            case 8: {
                std::string s = "[";
                const int n = Pick(4);
                for (int i = 0; i < n; ++i)
                    s += (i ? "," : "") + Value(depth - 1);
                return s + "]";
            }
            case 9:
                return "{}";
            default: {
                std::string s = "{";
                const int n = Pick(4);
                for (int i = 0; i < n; ++i)
                    s += (i ? "," : "") + Name() + ":" + Value(depth - 1);
                return s + "}";
            }
        }
    }

    std::mt19937 rng_;
};

TEST(RecordWalkDifferential, RandomDocuments) {
    RandomDocument gen(20261214);
    for (int n = 0; n < 400; ++n) {
        int records = 0;
        const std::string json = gen.Make(&records);
        // Prints the generated text with a failure, which could not be traced to its document
        // otherwise.
        SCOPED_TRACE(json);
        // One more than the count, because a leading member may be named "Corners" and be found
        // first. Its array can hold three elements while *records is 0; the indexes 0 to 2 then
        // still cover it.
        ExpectSameAsFresh(S(json), records + 1);
        // A failed ASSERT returns only from ExpectSameAsFresh, so without this check the loop
        // would go on and report further documents.
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

}  // namespace
}  // namespace kanorive
