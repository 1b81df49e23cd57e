// Reading HLS playlists: what the segment fetcher takes on, and why it leaves a stream to ffmpeg.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QUrl>

#include "hls/Playlist.h"
#include "support/CaseName.h"

using namespace Qt::StringLiterals;
using ::testing::HasSubstr;

namespace kanorive {
namespace {

using test::PrintTo;

// Relative addresses in the playlists below are resolved against this one, with its last part,
// index.m3u8, replaced.
const QUrl kBase(u"https://vod.example/radio/s/index.m3u8"_s);

TEST(PlaylistReading, AFinishedMediaPlaylistGivesItsSegmentsResolvedInOrder) {
    // The text starts with a byte order mark and ends its lines with CRLF; both must be dropped,
    // or #EXTM3U and the addresses would not be recognised. METHOD=NONE must not count as
    // encryption. The three segments are given relative to the playlist, from the root of the
    // host, and on another host.
    const Playlist playlist = ReadPlaylist(
        "\xEF\xBB\xBF#EXTM3U\r\n#EXT-X-VERSION:3\r\n#EXT-X-TARGETDURATION:10\r\n#EXT-X-MEDIA-SEQUENCE:0\r\n"
        "#EXT-X-KEY:METHOD=NONE\r\n#EXTINF:10.005,\r\nsegment0.ts\r\n#EXTINF:9.5,title\r\n/other/"
        "segment1.ts?x=1\r\n"
        "#EXT-X-PROGRAM-DATE-TIME:2026-12-14T06:00:00+09:00\r\n#EXTINF:4,\r\nhttps://cdn.example/s2.ts\r\n"
        "#EXT-X-ENDLIST\r\n",
        kBase);
    // An empty leftToFfmpeg means that the reader takes the playlist on; otherwise it holds the
    // reason why not.
    EXPECT_EQ(playlist.leftToFfmpeg, QString());
    EXPECT_FALSE(playlist.master);
    ASSERT_EQ(playlist.segments.size(), 3u);
    EXPECT_EQ(playlist.segments[0].url, QUrl(u"https://vod.example/radio/s/segment0.ts"_s));
    EXPECT_EQ(playlist.segments[1].url, QUrl(u"https://vod.example/other/segment1.ts?x=1"_s));
    EXPECT_EQ(playlist.segments[2].url, QUrl(u"https://cdn.example/s2.ts"_s));
    // 10.005 + 9.5 + 4 = 23.505: fractions are kept, and a title after the comma does not disturb
    // the number.
    EXPECT_DOUBLE_EQ(
        playlist.segments[0].seconds + playlist.segments[1].seconds + playlist.segments[2].seconds, 23.505);
}

TEST(PlaylistReading, AMasterPlaylistGivesItsVariantsAndTheRichestIsChosen) {
    // The comma inside the quoted CODECS value must not split the attribute, and BANDWIDTH has to
    // be found in whichever place it stands.
    const Playlist playlist = ReadPlaylist(
        "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000,CODECS=\"mp4a.40.2,mp4a.40.5\"\nlow/index.m3u8\n"
        "#EXT-X-STREAM-INF:CODECS=\"mp4a.40.2\",BANDWIDTH=192000\nhigh/index.m3u8\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=192000\nsame/index.m3u8\n",
        kBase);
    EXPECT_EQ(playlist.leftToFfmpeg, QString());
    EXPECT_TRUE(playlist.master);
    ASSERT_EQ(playlist.variants.size(), 3u);
    const Playlist::Variant* chosen = ChosenVariant(playlist);
    ASSERT_NE(chosen, nullptr);
    // Two variants share the highest bandwidth, 192000, and the one listed first is chosen.
    EXPECT_EQ(chosen->url, QUrl(u"https://vod.example/radio/s/high/index.m3u8"_s));
}

// A catch-up playlist always ends; one that does not is read as it stands rather than waited on.
TEST(PlaylistReading, AMediaPlaylistWithoutItsEndGivesTheSegmentsItLists) {
    const Playlist playlist = ReadPlaylist("#EXTM3U\n#EXTINF:10,\na.ts\n#EXTINF:6,\nb.ts\n", kBase);
    EXPECT_EQ(playlist.leftToFfmpeg, QString());
    ASSERT_EQ(playlist.segments.size(), 2u);
    EXPECT_EQ(playlist.segments[1].url, QUrl(u"https://vod.example/radio/s/b.ts"_s));
}

TEST(PlaylistReading, EachSegmentHasItsSequenceNumberAndTheKeyThatAppliesFromItsPlace) {
    // A key tag applies to the segments after it until the next key tag. The media sequence gives
    // the first segment its number and each later one counts on by one, so four segments run from
    // 417 to 420.
    const Playlist playlist = ReadPlaylist(
        "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:417\n#EXT-X-KEY:METHOD=AES-128,URI=\"serve.key\"\n#EXTINF:6,\na.aac\n"
        "#EXT-X-KEY:METHOD=AES-128,URI=\"//keys.example/k2\",IV=0X0102\n#EXTINF:6,\nb.aac\n"
        "#EXT-X-KEY:METHOD=NONE\n#EXTINF:6,\nc.aac\n"
        "#EXT-X-KEY:METHOD=AES-128,URI=\"https://other.example/"
        "k3\",KEYFORMAT=\"identity\"\n#EXTINF:6,\nd.aac\n"
        "#EXT-X-ENDLIST\n",
        kBase);
    ASSERT_EQ(playlist.leftToFfmpeg, QString());
    ASSERT_EQ(playlist.segments.size(), 4u);
    // Four key tags but three keys: METHOD=NONE adds none, it only ends the key before it.
    ASSERT_EQ(playlist.keys.size(), 3u);
    EXPECT_EQ(playlist.segments[0].sequence, 417);
    EXPECT_EQ(playlist.segments[3].sequence, 420);
    // An index into playlist.keys, or -1 for a segment that is not encrypted.
    EXPECT_EQ(playlist.segments[0].key, 0);
    EXPECT_EQ(playlist.segments[1].key, 1);
    EXPECT_EQ(playlist.segments[2].key, -1);
    EXPECT_EQ(playlist.segments[3].key, 2);
    EXPECT_EQ(playlist.keys[0].url, QUrl(u"https://vod.example/radio/s/serve.key"_s));
    // No IV was given, and the reader leaves it empty instead of filling in the sequence number.
    EXPECT_TRUE(playlist.keys[0].iv.isEmpty());
    // An address starting with two slashes takes only its scheme from the playlist's own.
    EXPECT_EQ(playlist.keys[1].url, QUrl(u"https://keys.example/k2"_s));
    // The prefix may be 0x or 0X, and a short value is filled with zeros on the left to 16 bytes.
    EXPECT_EQ(playlist.keys[1].iv, QByteArray::fromHex("00000000000000000000000000000102"));
    EXPECT_EQ(playlist.keys[2].url, QUrl(u"https://other.example/k3"_s));
}

// name becomes part of the test's name, and why is a part of the reason expected in leftToFfmpeg.
struct LeftCase {
    const char* name;
    QByteArray text;
    const char* why;
};

class PlaylistLeftToFfmpeg : public ::testing::TestWithParam<LeftCase> {};

TEST_P(PlaylistLeftToFfmpeg, SaysWhyAndListsNothing) {
    const Playlist playlist = ReadPlaylist(GetParam().text, kBase);
    EXPECT_THAT(playlist.leftToFfmpeg.toStdString(), HasSubstr(GetParam().why));
    // Nothing may be left over from before the refusal: in ADiscontinuity one good segment has
    // already been read when the tag turns up.
    EXPECT_TRUE(playlist.segments.empty());
    EXPECT_TRUE(playlist.variants.empty());
}

// A sound segment and an end, so that the cases built on it are refused for the tag put in front
// and not for lack of segments.
const QByteArray kEnd = "#EXTINF:10,\na.ts\n#EXT-X-ENDLIST\n";

// A key tag without a URI gives the same reason as a file address, as neither leads to http or
// https. The IV 0x12G4 fails on the G, which is no hex digit. Example addresses on other schemes
// are refused by the reader itself, before anything is fetched.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaylistLeftToFfmpeg,
    ::testing::Values(
        LeftCase{"SampleEncryptedSegments", "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"key.bin\"\n" + kEnd,
                 "encrypted segments (SAMPLE-AES)"},
        LeftCase{"AKeyOfAnotherFormat",
                 "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\",KEYFORMAT=\"com.example.drm\"\n" + kEnd,
                 "a key of format com.example.drm"},
        LeftCase{"AKeyWithoutAnAddress", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128\n" + kEnd,
                 "a key address that is not http or https"},
        LeftCase{"ALocalKey", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"file:///etc/k\"\n" + kEnd,
                 "a key address that is not http or https"},
        LeftCase{"AnUnreadableIv", "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0x12G4\n" + kEnd,
                 "unreadable IV"},
        LeftCase{"ByteRanges", "#EXTM3U\n#EXT-X-BYTERANGE:1000@0\n" + kEnd, "byte ranges"},
        LeftCase{"ADiscontinuity", "#EXTM3U\n#EXTINF:10,\nb.ts\n#EXT-X-DISCONTINUITY\n" + kEnd,
                 "discontinuity"},
        LeftCase{"AnInitialisationSection", "#EXTM3U\n#EXT-X-MAP:URI=\"init.mp4\"\n" + kEnd,
                 "initialisation section"},
        LeftCase{"SeparateRenditions",
                 "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",URI=\"audio.m3u8\"\n"
                 "#EXT-X-STREAM-INF:BANDWIDTH=1,AUDIO=\"a\"\nv.m3u8\n",
                 "separate renditions"},
        LeftCase{"ALocalFile", "#EXTM3U\n#EXTINF:10,\nfile:///etc/passwd\n#EXT-X-ENDLIST\n",
                 "not http or https"},
        LeftCase{"AnotherScheme", "#EXTM3U\n#EXTINF:10,\nrtmp://x.example/a\n#EXT-X-ENDLIST\n",
                 "not http or https"},
        LeftCase{"NoSegments", "#EXTM3U\n#EXT-X-ENDLIST\n", "without segments"},
        LeftCase{"NotAPlaylist", "<html>maintenance</html>", "not an HLS playlist"},
        LeftCase{"Empty", "", "not an HLS playlist"},
        LeftCase{"VariantsAndSegments", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n" + kEnd,
                 "both variants and segments"}),
    test::CaseName());

TEST(PlaylistReading, MoreEntriesThanAnyProgrammeHasAreLeftToFfmpeg) {
    QByteArray text = "#EXTM3U\n";
    // The <= writes one entry more than the limit: with a limit of 3 it would write 4.
    for (int i = 0; i <= kMaxPlaylistEntries; ++i) {
        text += "#EXTINF:1,\ns.ts\n";
    }
    text += "#EXT-X-ENDLIST\n";
    const Playlist playlist = ReadPlaylist(text, kBase);
    EXPECT_THAT(playlist.leftToFfmpeg.toStdString(), HasSubstr("more than"));
    EXPECT_TRUE(playlist.segments.empty());
}

}  // namespace
}  // namespace kanorive
