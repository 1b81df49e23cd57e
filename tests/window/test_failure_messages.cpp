// What the box says when the catalogue cannot be read: the failure's name first, then a line in plain words.
#include <gtest/gtest.h>

#include <functional>

#include <QString>
#include <QStringList>

#include "catalogue/Addresses.h"
#include "core/Errors.h"
#include "support/CaseName.h"
#include "support/FakeCatalogueView.h"
#include "support/TestCa.h"
#include "window/CornerSearch.h"
#include "window/EpisodeListing.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::PrintTo;

using test::CatalogueRig;
using test::Served;

// Checks the wording a user gets when a catalogue request fails. Each table row names a fault, a
// function that sets it up on a fresh rig, and the one or two lines expected. The parameterized
// test runs SearchCorners against that rig and splits the message it collected in the view. The
// plain tests after the table cover what a row cannot express: failures met by ListEpisodes, and
// an error that leaves SearchCorners as an exception.
struct MessageCase {
    const char* name;
    std::function<void(CatalogueRig&)> arrange;
    QString failureName;
    QString advice;  // the whole second line; empty: the name stands alone
};

// Instantiated tests run under the prefixed suite name Failures/FailureMessage, so the plain TESTs
// below can reuse the name FailureMessage without mixing fixture classes in one suite.
class FailureMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(FailureMessage, NamesTheFailureThenSaysWhatTheUserCanDo) {
    CatalogueRig rig;
    rig.view.keyword = u"ラジオ"_s;
    // Runs once the rig is complete and before the search, so a row can override the host, CA
    // file, time limits or route that the request will use.
    GetParam().arrange(rig);

    SearchCorners(rig.state, rig.http, rig.view);

    // Fatal, because first() on an empty list is invalid; it also catches a failure reported
    // twice.
    ASSERT_EQ(rig.view.messages.size(), 1);
    const QStringList lines = rig.view.messages.first().split(u'\n');
    EXPECT_EQ(lines.first(), GetParam().failureName);
    if (GetParam().advice.isEmpty()) {
        // split keeps empty parts, so even a trailing newline after the name would give two
        // entries and fail here.
        EXPECT_EQ(lines.size(), 1) << rig.view.messages.first().toStdString();
    } else {
        // Must stop the test when there is no second line, since at(1) would be out of range.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines.at(1), GetParam().advice);
    }
}

// Replaces what the server returns for the new arrivals, the page SearchCorners fetches first.
// Sharing its name with the type is why test::Answer is written in full here and below.
void Answer(CatalogueRig& rig, const test::Answer& answer) {
    rig.server.setRoute(CatalogueRig::kNewArrivalsPath, answer);
}

// Transport failures are named by their libcurl code, server replies by their HTTP status. The
// last two rows expect the name alone.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureMessage,
    ::testing::Values(
        MessageCase{"UnknownHost", [](CatalogueRig& rig) { rig.state.ApiHost = u"nonexistent.invalid"_s; },
                    u"CURLE_COULDNT_RESOLVE_HOST"_s,
                    u"The host nonexistent.invalid could not be found. Check the network connection."_s},
        MessageCase{"UntrustedCertificate",
                    [](CatalogueRig& rig) { rig.tls.SetCaFile(test::TestCertificates().untrustedCaFile); },
                    u"CURLE_PEER_FAILED_VERIFICATION"_s,
                    u"The certificate of localhost is not trusted. Check the computer's date and its "
                    u"certificate store (or KANORIVE_CA_FILE)."_s},
        MessageCase{"Stalled",
                    [](CatalogueRig& rig) {
                        // The limits must stay well below the 10-second stall, or the answer would
                        // arrive before the client gives up.
                        rig.http.SetTimeLimits(1, 1);
                        test::Answer late = Served("{}");
                        late.stallSeconds = 10;
                        Answer(rig, late);
                    },
                    u"CURLE_OPERATION_TIMEDOUT"_s,
                    u"localhost did not answer in time. Check the network connection, or try again later."_s},
        MessageCase{"NotFound", [](CatalogueRig& rig) { Answer(rig, Served("gone", 404)); }, u"HTTP 404"_s,
                    u"localhost has no such catalogue page: the programme may no longer be offered. Search "
                    u"again for what is on offer now."_s},
        MessageCase{"Forbidden", [](CatalogueRig& rig) { Answer(rig, Served("no", 403)); }, u"HTTP 403"_s,
                    u"localhost refused the request. The service may not be offered where this computer "
                    u"is."_s},
        MessageCase{"BadGateway", [](CatalogueRig& rig) { Answer(rig, Served("down", 502)); }, u"HTTP 502"_s,
                    u"localhost has a problem of its own. Try again later."_s},
        MessageCase{"Teapot", [](CatalogueRig& rig) { Answer(rig, Served("?", 418)); }, u"HTTP 418"_s, {}},
        MessageCase{"ClosedWithoutAnswer",
                    [](CatalogueRig& rig) { Answer(rig, test::ClosedWithoutAnswer()); },
                    u"CURLE_GOT_NOTHING"_s,
                    {}}),
    test::CaseName{});

TEST(FailureMessage, ListingNamesTheSeriesHost) {
    CatalogueRig rig;
    rig.state.SeriesURL =
        u"https://127.0.0.1:%1/radio-api/app/v1/web/ondemand/series?site_id=X&corner_site_id=01"_s
            .arg(rig.server.port())
            .toStdString();
    rig.tls.SetCaFile(test::TestCertificates().untrustedCaFile);
    ListEpisodes(rig.state, rig.http, rig.view);
    ASSERT_EQ(rig.view.messages.size(), 1);
    // Only the advice is compared; the failure name before it is covered by the
    // UntrustedCertificate row.
    EXPECT_TRUE(
        rig.view.messages.first().endsWith(u"The certificate of 127.0.0.1 is not trusted. Check the "
                                           u"computer's date and its certificate store (or "
                                           u"KANORIVE_CA_FILE)."_s))
        << rig.view.messages.first().toStdString();
}

TEST(FailureMessage, SeriesTheCatalogueDoesNotListIsCalledSo) {
    CatalogueRig rig;
    rig.state.SeriesURL = SeriesUrl(rig.state.ApiHost, CornerRef{u"ZZ00NOSUCH"_s, u"01"_s});
    // Uses the same two ids as the URL above, so the 404 is the reply to this very series. The
    // advice differs from the NotFound row, where the new-arrivals page is what is absent.
    rig.server.setRoute(CatalogueRig::SeriesPath(u"ZZ00NOSUCH"_s, u"01"_s), Served("gone", 404));
    ListEpisodes(rig.state, rig.http, rig.view);
    ASSERT_EQ(rig.view.messages.size(), 1);
    EXPECT_EQ(rig.view.messages.first(),
              u"HTTP 404\nThe catalogue of localhost has no such series: check the series and corner ids, or "
              u"search again for what is on offer now."_s);
}

TEST(FailureMessage, AnswerThatIsNotUtf8EndsTheSearchWithBothLines) {
    CatalogueRig rig;
    rig.view.keyword = u"ラジオ"_s;
    // 0x82 is a UTF-8 continuation byte and cannot begin a character. Thirteen bytes precede it,
    // so its zero-based offset is 13, and the whole body is 18 bytes long.
    Answer(rig, Served("{\"corners\":[\"\x82\xA0\"]}"));
    try {
        SearchCorners(rig.state, rig.http, rig.view);
        FAIL() << "no error";
    } catch (const EncodingError& error) {
        EXPECT_EQ(error.Message(),
                  u"The answer is not valid UTF-8 (byte 13 of 18)\nThe answer was not readable "
                  u"text, so it is not a catalogue page. Try again later."_s);
    }
    // SearchCorners lets the exception through, so both lines travel in the error and the view has
    // been told nothing.
    EXPECT_TRUE(rig.view.messages.isEmpty());
}

}  // namespace
}  // namespace kanorive
