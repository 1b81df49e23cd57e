// The plain-words line after a failure's name, for each thing a program fetches: the line both the window and
// the recorder print.
#include <gtest/gtest.h>

#include <string>

#include <QString>

#include "catalogue/FailureAdvice.h"
#include "net/HttpFailure.h"
#include "support/CaseName.h"
#include "support/ScopedJapanese.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::PrintTo;

// Checks the advice that FailureAdviceFor picks from a failure, an address and the kind of thing
// fetched. The failure and the Fetched value together select the sentence, and the address
// supplies the host that the sentence may name. Some combinations yield an empty string, which
// means that no line is shown. ExplainFailure puts the failure's own name on a line before that
// advice, and the last test asks for two of the sentences under the Japanese translation.
struct AdviceCase {
    const char* name;
    HttpFailure failure;
    Fetched fetched;
    QString advice;  // empty: no line
};

class Advice : public ::testing::TestWithParam<AdviceCase> {};

TEST_P(Advice, SaysInPlainWordsWhatWentWrongAndWhatToDo) {
    // The same address serves every row, even the stream ones, so the host in the expected lines
    // is fixed and the differences come from failure and fetched alone.
    const std::string url =
        "https://www.nhk.or.jp/radio-api/app/v1/web/ondemand/series?site_id=A&corner_site_id=01";
    EXPECT_EQ(FailureAdviceFor(GetParam().failure, url, GetParam().fetched), GetParam().advice);
}

// Shared by the four rows that could not connect: among them the thing fetched makes no
// difference.
const QString kUnreachable =
    u"www.nhk.or.jp could not be reached. Check the network connection, or try again later."_s;
const QString kNoSuchPage =
    u"www.nhk.or.jp has no such catalogue page: the programme may no longer be offered. Search again for "
    u"what "
    u"is on offer now."_s;
// Status 410 must read like 404 here.
const QString kNoSuchSeries =
    u"The catalogue of www.nhk.or.jp has no such series: check the series and corner ids, or search again "
    u"for "
    u"what is on offer now."_s;
// A guide gets this line for status 400 as well as 404, while a 400 for a series gives no line.
const QString kNoSuchGuide =
    u"www.nhk.or.jp serves no such programme guide. Check the area, or run kanorive-rec check to see which "
    u"guides it serves now."_s;
// For a 404 on Stream. LiveStream has a sentence of its own in the table, which speaks of moved
// streams instead of a limited offer.
const QString kNoSuchRecording =
    u"www.nhk.or.jp no longer has this recording: catch-up episodes are on offer for a limited time. List "
    u"the "
    u"series's episodes again for what is on offer now."_s;
// For a 403 on a series. The two stream kinds get kOnlyInJapan for the same status.
const QString kRefused =
    u"www.nhk.or.jp refused the request. The service may not be offered where this computer is."_s;
// A stream server's 403: NHK serves its streams in Japan only.
const QString kOnlyInJapan = u"NHK serves its streams only to addresses in Japan"_s;

// The error alone does not decide: CURLE_FILESIZE_EXCEEDED has a sentence for a guide but none for
// a stream. The rows with {} matter as much as the others, since status 418, a default HttpFailure
// and a 400 for a series must give no text rather than a vague one.
INSTANTIATE_TEST_SUITE_P(
    Failures, Advice,
    ::testing::Values(
        AdviceCase{"UnreachableNewArrivals", HttpFailure::Transfer("CURLE_COULDNT_CONNECT"),
                   Fetched::CataloguePage, kUnreachable},
        AdviceCase{"UnreachableSeries", HttpFailure::Transfer("CURLE_COULDNT_CONNECT"), Fetched::Series,
                   kUnreachable},
        AdviceCase{"UnreachableGuide", HttpFailure::Transfer("CURLE_COULDNT_CONNECT"), Fetched::LiveGuide,
                   kUnreachable},
        AdviceCase{"UnreachableStream", HttpFailure::Transfer("CURLE_COULDNT_CONNECT"), Fetched::Stream,
                   kUnreachable},
        AdviceCase{"MissingCataloguePage", HttpFailure::Status(404), Fetched::CataloguePage, kNoSuchPage},
        AdviceCase{"MissingSeries", HttpFailure::Status(404), Fetched::Series, kNoSuchSeries},
        AdviceCase{"GoneSeries", HttpFailure::Status(410), Fetched::Series, kNoSuchSeries},
        AdviceCase{"MissingGuide", HttpFailure::Status(404), Fetched::LiveGuide, kNoSuchGuide},
        AdviceCase{"GuideOfAStationNotServed", HttpFailure::Status(400), Fetched::LiveGuide, kNoSuchGuide},
        AdviceCase{"BadRequestForASeries", HttpFailure::Status(400), Fetched::Series, {}},
        AdviceCase{"MissingStream", HttpFailure::Status(404), Fetched::Stream, kNoSuchRecording},
        AdviceCase{"MovedLiveStream", HttpFailure::Status(404), Fetched::LiveStream,
                   u"www.nhk.or.jp has no such live stream: the service may have moved its streams. Run "
                   u"kanorive-rec check to see where it serves them now."_s},
        AdviceCase{"LiveStreamRefusedAbroad", HttpFailure::Status(403), Fetched::LiveStream, kOnlyInJapan},
        AdviceCase{"StreamRefusedAbroad", HttpFailure::Status(403), Fetched::Stream, kOnlyInJapan},
        AdviceCase{"SeriesRefusedAbroad", HttpFailure::Status(403), Fetched::Series, kRefused},
        AdviceCase{"StreamServerDown", HttpFailure::Status(503), Fetched::Stream,
                   u"www.nhk.or.jp has a problem of its own. Try again later."_s},
        AdviceCase{"OversizedGuide", HttpFailure::Transfer("CURLE_FILESIZE_EXCEEDED"), Fetched::LiveGuide,
                   u"www.nhk.or.jp sent far more than a catalogue page holds, so it was not read. Try again "
                   u"later."_s},
        AdviceCase{
            "StreamWithoutASizeLimit", HttpFailure::Transfer("CURLE_FILESIZE_EXCEEDED"), Fetched::Stream, {}},
        AdviceCase{"UnusualStatus", HttpFailure::Status(418), Fetched::Stream, {}},
        AdviceCase{"NoFailure", HttpFailure{}, Fetched::Series, {}}),
    test::CaseName{});

TEST(Advice, ExplainedSeriesFailureNamesTheFailureThenTheSeriesLine) {
    CatalogueFailure failure;
    failure.http = HttpFailure::Status(404);
    EXPECT_EQ(ExplainFailure(failure, "https://www.nhk.or.jp/series", Fetched::Series),
              u"HTTP 404\n" + kNoSuchSeries);
    // Without a third argument the thing fetched counts as a catalogue page, so the same 404 ends
    // in the other sentence.
    EXPECT_EQ(ExplainFailure(failure, "https://www.nhk.or.jp/new"), u"HTTP 404\n" + kNoSuchPage);
}

TEST(Advice, NamesTheHostOfTheAddressOrTheServerWithoutOne) {
    const HttpFailure failure = HttpFailure::Transfer("CURLE_COULDNT_CONNECT");
    // The host is cut out of the address: neither the port 8443 nor the path may show up in the
    // sentence.
    EXPECT_EQ(
        FailureAdviceFor(failure, "https://api.nhk.jp:8443/r8/pg/now/radio/130/now.json", Fetched::LiveGuide),
        u"api.nhk.jp could not be reached. Check the network connection, or try again later."_s);
    // An empty address has no host to name, so the sentence must start with "The server" instead
    // of a gap.
    EXPECT_EQ(FailureAdviceFor(failure, "", Fetched::Stream),
              u"The server could not be reached. Check the network connection, or try again later."_s);
}

TEST(Advice, SpeaksJapaneseUnderTheJapaneseTranslation) {
    // It has a name so that it lives until the end of the test; an unnamed temporary would be
    // destroyed before the first call below.
    const test::ScopedJapanese japanese;
    // A translation that failed to load stops the test here, instead of showing up as two puzzling
    // text differences.
    ASSERT_TRUE(japanese.loaded());
    // The host stays as it is inside the translated sentence.
    EXPECT_EQ(FailureAdviceFor(HttpFailure::Status(404), "https://www.nhk.or.jp/series", Fetched::Series),
              u"www.nhk.or.jp の番組情報にそのシリーズはありません。シリーズ ID とコーナー ID "
              u"を確かめるか、もう一度検索"
              u"して、いま配信中の番組を探してください。"_s);
    EXPECT_EQ(
        FailureAdviceFor(HttpFailure::Transfer("CURLE_COULDNT_CONNECT"), "https://www.nhk.or.jp/s/x.m3u8",
                         Fetched::Stream),
        u"www.nhk.or.jp に接続できません。ネットワーク接続を確認するか、しばらくしてからもう一度お試しください。"_s);
}

}  // namespace
}  // namespace kanorive
