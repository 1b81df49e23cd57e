// One broadcast, two ids: the catch-up content id and the guide's event id give one key.
#include <gtest/gtest.h>

#include "catalogue/BroadcastKey.h"
#include "support/CaseName.h"

namespace kanorive {
namespace {

using test::PrintTo;

// Holds BroadcastKey to a table of ids and the keys they must give. A content id gives its comma
// pair and the number field after it, joined by hyphens in lower case; an event id already has
// that shape and comes back as it is, apart from case. An id that lacks one of the parts gives an
// empty key. A closing test compares the two kinds of id with each other directly.
struct KeyCase {
    const char* name;
    const char16_t* id;
    const char16_t* key;
};

class BroadcastKeyOf : public ::testing::TestWithParam<KeyCase> {};

TEST_P(BroadcastKeyOf, IdIsAsExpected) {
    EXPECT_EQ(BroadcastKey(QString::fromUtf16(GetParam().id)), QString::fromUtf16(GetParam().key));
}

// The pair directly before the number field counts, not the first that looks like one: with r1,130
// inside the title and r2,270 after it, the key is r2-270-2026121400009. Blanks around a field are
// dropped, so " R3,130 " gives r3-130.
INSTANTIATE_TEST_SUITE_P(
    Cases, BroadcastKeyOf,
    ::testing::Values(
        KeyCase{"AContentId",
                u"[radio]vod;まいにち英会話;r3,130;2026121400002;2026-12-14T06:00:00+09:00_2026-12-14T06:15:"
                u"00+09:00",
                u"r3-130-2026121400002"},
        KeyCase{"ItsEventId", u"r3-130-2026121400002", u"r3-130-2026121400002"},
        KeyCase{"ATitleHoldingSemicolonsAndCommas",
                u"[radio]vod;A;r1,130;B,C;r2,270;2026121400009;2026-12-14T06:00:00+09:00_2026-12-14T06:15:00+"
                u"09:00",
                u"r2-270-2026121400009"},
        KeyCase{"AFieldAfterTheTimes",
                u"[radio]vod;T;r1,400;2026030969443;2026-03-09T06:00:00+09:00_2026-03-09T06:15:00+09:00;x",
                u"r1-400-2026030969443"},
        KeyCase{"NoTimes", u"[radio]vod;T;r1,130;2026030969443", u"r1-130-2026030969443"},
        KeyCase{"UpperCaseAndBlanks", u" [RADIO]VOD;T; R3,130 ;2026121400002;x_y ", u"r3-130-2026121400002"},
        KeyCase{"AnUpperCaseEventId", u"R1-130-2026051072015", u"r1-130-2026051072015"},
        KeyCase{"NoArea",
                u"[radio]vod;T;r3;2026121400002;2026-12-14T06:00:00+09:00_2026-12-14T06:15:00+09:00", u""},
        KeyCase{"NoDateId", u"[radio]vod;T;r3,130;2026-12-14T06:00:00+09:00_2026-12-14T06:15:00+09:00", u""},
        KeyCase{"AnEventIdWithoutArea", u"r3-2026121400002", u""},
        KeyCase{"AnEventIdWithAnExtraPart", u"r3-130-2026121400002-1", u""},
        KeyCase{"ASeriesId", u"RQQV1NLXQN", u""}, KeyCase{"AnEmptyContentId", u";;;;", u""},
        KeyCase{"Nothing", u"", u""}),
    test::CaseName());

TEST(BroadcastKey, IsTheSameForTheCatchUpAndTheLiveRecordingOfOneBroadcast) {
    const QString contentId = QStringLiteral(
        "[radio]vod;ラジオ英会話;r3,130;2026121400002;2026-12-14T06:00:00+09:00_2026-12-14T06:15:00+09:00");
    EXPECT_EQ(BroadcastKey(contentId), BroadcastKey(QStringLiteral("r3-130-2026121400002")));
    // Two empty keys would pass the equality above, but then this line fails, since another number
    // must give another key.
    EXPECT_NE(BroadcastKey(contentId), BroadcastKey(QStringLiteral("r3-130-2026121400003")));
    EXPECT_NE(BroadcastKey(contentId), BroadcastKey(QStringLiteral("r3-270-2026121400002")));
}

}  // namespace
}  // namespace kanorive
