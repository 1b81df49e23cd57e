// The "Search" button's work against the loopback HTTPS server: the fetch once per run, the corners listed
// with their ids, and what stays done when a search fails.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "core/Errors.h"
#include "support/CaseName.h"
#include "support/FakeCatalogueView.h"
#include "support/Raised.h"
#include "window/CornerSearch.h"
#include "window/EpisodeListing.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::PrintTo;

using test::Answer;
using test::CatalogueRig;
using test::ClosedWithoutAnswer;
using test::Served;

// A listed corner as the user meets it: the item's text and the ids its CornerRef opens.
struct Listed {
    QString title, siteId, cornerSiteId;
    // Comparing two vectors of these checks the order of the list as well as its texts and ids.
    bool operator==(const Listed&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Listed; without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const Listed& l, std::ostream* os) {
    *os << l.title.toStdString() << " (" << l.siteId.toStdString() << "/" << l.cornerSiteId.toStdString()
        << ")";
}

// The list as shown, top to bottom, each item with the ids of the table entries it refers to.
std::vector<Listed> Shown(const CatalogueRig& rig) {
    std::vector<Listed> shown;
    for (const auto& item : rig.view.corners) {
        // The list is sorted while the tables keep the order in which the matches were found, so
        // the item's number, not its row, is the index. A negative number would turn into a huge
        // index here and fail the next check.
        const auto ref = static_cast<size_t>(item.number);
        EXPECT_LT(ref, rig.state.CornerRefs.size());
        // EXPECT_LT only records the failure and goes on, so the item has to be skipped before
        // operator[] reads past the end. The result is then one entry short, which the caller's
        // comparison shows too.
        if (ref >= rig.state.CornerRefs.size())
            continue;
        // The tables agree with the reference at the match number; the line may add the corner's name.
        EXPECT_TRUE(item.text.startsWith(rig.state.CornerTitles.at(ref))) << item.text.toStdString();
        // The ids are held twice, in tables of their own and in the CornerRef, and both must name
        // the same corner. The at() calls throw if a table is shorter than CornerRefs.
        EXPECT_EQ(rig.state.SiteIds.at(ref), rig.state.CornerRefs[ref].SiteId);
        EXPECT_EQ(rig.state.CornerSiteIds.at(ref), rig.state.CornerRefs[ref].CornerSiteId);
        shown.push_back(
            {item.text, rig.state.CornerRefs[ref].SiteId, rig.state.CornerRefs[ref].CornerSiteId});
    }
    return shown;
}

class CornerSearch : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no test starts with a catalogue held by an
    // earlier one; the request counts below depend on that.
    CatalogueRig rig;
};

// --- The fixture catalogue ---------------------------------------------------------------------------------

struct KeywordCase {
    const char* name;
    QString keyword;
    std::vector<Listed> shown;
};

// CornerSearch already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class SearchFixtureCatalogue : public CornerSearch, public ::testing::WithParamInterface<KeywordCase> {};

TEST_P(SearchFixtureCatalogue, ListsTheMatchingCornersSortedWithTheirIds) {
    const KeywordCase& c = GetParam();
    rig.ServeFixtures();
    rig.view.keyword = c.keyword;

    SearchCorners(rig.state, rig.http, rig.view);

    EXPECT_EQ(Shown(rig), c.shown);
    // The count is that of the matches, "0" included: a search without hits still writes it.
    EXPECT_EQ(rig.view.cornerCountText, QString::number(c.shown.size()));
    EXPECT_EQ(rig.view.selected, -1);
    EXPECT_TRUE(rig.view.messages.isEmpty()) << rig.view.messages.join(u'|').toStdString();
    // The keyword is read at every record's test, not once per search.
    EXPECT_EQ(rig.view.calls.count(u"Keyword"_s), 21);
}

// The keyword is a regular expression searched for in the title, and a match of no characters does
// not count. "F*" can match nothing at the start of every title, yet only FMシアター, where it takes
// the F, is listed; "^" alone lists nothing. "NHK|Living" finds NHKジャーナル first, but the sorted
// list puts L before N. Ids are text, so "07" keeps its zero.
INSTANTIATE_TEST_SUITE_P(
    Keywords, SearchFixtureCatalogue,
    ::testing::Values(
        KeywordCase{"NoHit", u"野球"_s, {}},
        KeywordCase{"OneHit", u"深夜便"_s, {{u"ラジオ深夜便"_s, u"4MY6Q8XP88"_s, u"01"_s}}},
        KeywordCase{
            "TwoHitsSorted",
            u"ラジオ"_s,
            {{u"ラジオ深夜便"_s, u"4MY6Q8XP88"_s, u"01"_s}, {u"ラジオ英会話"_s, u"PMMJ59J6N2"_s, u"01"_s}}},
        // Found NHK first, shown below Living.
        KeywordCase{"FoundInTheOtherOrder",
                    u"NHK|Living"_s,
                    {{u"Living in Japan"_s, u"D4N6W7R8JX"_s, u"01"_s},
                     {u"NHKジャーナル"_s, u"WRJBT4L1MN"_s, u"01"_s}}},
        KeywordCase{"SameTitleKeepsItsOwnIds",
                    u"マイあさ"_s,
                    {{u"マイあさ！ (ワールドリポート)"_s, u"J8792PY43V"_s, u"20"_s},
                     {u"マイあさ！ (健康ライフ)"_s, u"J8792PY43V"_s, u"13"_s}}},
        KeywordCase{"CaseSensitive", u"living"_s, {}},
        KeywordCase{"LetterWithStar", u"F*"_s, {{u"FMシアター"_s, u"XKR4W8GNJ1"_s, u"01"_s}}},
        KeywordCase{"AnchorAlone", u"^"_s, {}},
        KeywordCase{"LeadingZeroKept", u"^ニュース"_s, {{u"ニュース・天気予報"_s, u"18439M2W42"_s, u"07"_s}}},
        KeywordCase{"FourHits",
                    u"語"_s,
                    {{u"まいにちフランス語 (入門編)"_s, u"BR7XLNQ3K8"_s, u"01"_s},
                     {u"まいにちフランス語 (応用編)"_s, u"BR7XLNQ3K8"_s, u"02"_s},
                     {u"まいにち中国語"_s, u"983PKQPYN7"_s, u"01"_s},
                     {u"高校講座 英語コミュニケーションⅠ"_s, u"YK8V3Q5M2N"_s, u"01"_s}}}),
    test::CaseName{});

// The first search fetches and holds the text; the second reads that text from the start again
// with a new iterator, since an iterator that has run to the end has no records left to give.
TEST_F(CornerSearch, FetchesOncePerRunAndRebuildsTheListFromTheHeldText) {
    rig.ServeFixtures();
    rig.view.keyword = u"ラジオ"_s;
    SearchCorners(rig.state, rig.http, rig.view);
    ASSERT_EQ(rig.RequestsFor(CatalogueRig::kNewArrivalsPath), 1);
    EXPECT_TRUE(rig.state.NewArrivalsLoaded);
    const QList<test::RequestRecord> sent = rig.server.requests();
    EXPECT_EQ(sent.first().method, u"GET"_s);

    // The catalogue changes on the server; the run keeps what it fetched.
    rig.server.setRoute(CatalogueRig::kNewArrivalsPath, Served(R"({"corners":[]})"));
    // Kept for its address alone and not to be dereferenced: the next search replaces the iterator
    // it points to.
    const JsonIterator* firstIterator = rig.state.JsonIterator.get();
    rig.view.keyword = u"マイあさ"_s;
    SearchCorners(rig.state, rig.http, rig.view);

    EXPECT_EQ(rig.RequestsFor(CatalogueRig::kNewArrivalsPath), 1);
    // The server would now answer with no corners at all, so these two lines can only come from
    // the text held since the first search.
    EXPECT_EQ(rig.view.cornerTexts(),
              (QStringList{u"マイあさ！ (ワールドリポート)"_s, u"マイあさ！ (健康ライフ)"_s}));
    EXPECT_EQ(rig.view.cornerCountText, u"2"_s);
    // The addresses are sure to differ only while the new iterator is made before the old one is
    // destroyed; freed memory may be handed out again at the same address.
    EXPECT_NE(rig.state.JsonIterator.get(), firstIterator);
    // One clearing for each search: the second list replaces the first and is not added to it.
    EXPECT_EQ(rig.view.calls.count(u"ClearCorners"_s), 2);
}

struct FailedFetch {
    const char* name;
    Answer answer;
    // Only a part of the message is compared, so its wording can change as long as it still names
    // the status or the cause.
    QString messagePart;
};

class FailedFirstFetch : public CornerSearch, public ::testing::WithParamInterface<FailedFetch> {};

TEST_P(FailedFirstFetch, ChangesNothingAndTheNextSearchRequestsAgain) {
    // The first request gets the failure and the second the fixture, so the same rig shows both
    // the failed search and the recovery.
    rig.server.setRouteSequence(CatalogueRig::kNewArrivalsPath,
                                {GetParam().answer, Served(CatalogueRig::Fixture(u"new_arrivals.json"_s))});
    rig.view.keyword = u"ラジオ"_s;
    // Marks from an imagined earlier search. If the failed one cleared the list or wrote a count,
    // they would be gone.
    rig.view.cornerCountText = u"before"_s;
    rig.view.corners = {{u"earlier"_s, 0}};

    SearchCorners(rig.state, rig.http, rig.view);

    // An assertion and not an expectation, because first() below needs a message to be there.
    ASSERT_EQ(rig.view.messages.size(), 1);
    EXPECT_TRUE(rig.view.messages.first().contains(GetParam().messagePart))
        << rig.view.messages.first().toStdString();
    EXPECT_FALSE(rig.state.NewArrivalsLoaded);
    EXPECT_TRUE(rig.state.NewArrivalsJson.IsEmpty());
    EXPECT_EQ(rig.state.JsonIterator, nullptr);
    EXPECT_EQ(rig.view.cornerTexts(), QStringList{u"earlier"_s});
    EXPECT_EQ(rig.view.cornerCountText, u"before"_s);
    // The whole log of calls, not just the absence of one: the fetch comes before the keyword is
    // read and before the list is cleared, so a failure there reaches the view only as a message.
    EXPECT_EQ(rig.view.calls, (QStringList{u"ShowMessage"_s}));

    SearchCorners(rig.state, rig.http, rig.view);

    EXPECT_EQ(rig.RequestsFor(CatalogueRig::kNewArrivalsPath), 2);
    EXPECT_TRUE(rig.state.NewArrivalsLoaded);
    EXPECT_EQ(rig.view.cornerTexts(), (QStringList{u"ラジオ深夜便"_s, u"ラジオ英会話"_s}));
    EXPECT_EQ(rig.view.cornerCountText, u"2"_s);
    // Still the one message of the failed search; the successful one adds none.
    EXPECT_EQ(rig.view.messages.size(), 1);
}

// A failure may come from the status, from the transport, where the message carries libcurl's
// CURLE_ error name, or from the body. Status 200 alone is not enough: an HTML page or an empty
// body is refused before it is held, or it would be searched for the rest of the run.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailedFirstFetch,
    ::testing::Values(FailedFetch{"ServiceUnavailable", Served("busy", 503), u"503"_s},
                      FailedFetch{"NotFound", Served({}, 404), u"404"_s},
                      FailedFetch{"ClosedWithoutAnswer", ClosedWithoutAnswer(), u"CURLE_"_s},
                      FailedFetch{"OkErrorPage", Served("<html>error</html>"), u"not a JSON object"_s},
                      FailedFetch{"OkEmptyBody", Served({}), u"not a JSON object"_s}),
    test::CaseName{});

// The connection is closed at the end of every search that gets past the fetch, also one that sent nothing;
// a search ended by an error leaves it open.
TEST_F(CornerSearch, ClosesTheConnectionAtTheEndEvenWithoutARequest) {
    rig.ServeFixtures();
    const QString busySeries = CatalogueRig::SeriesPath(u"BUSY"_s, u"01"_s);
    // A listing answered with 503 returns without closing, so its connection can serve as a probe:
    // whether the next listing arrives on the same one tells what happened in between.
    rig.server.setRoute(busySeries, Served({}, 503));
    rig.view.keyword = u"ラジオ"_s;

    SearchCorners(rig.state, rig.http, rig.view);
    const int searchConnection = rig.LastConnection();

    // A failed listing leaves its connection open...
    rig.state.SeriesURL = QString(u"https://"_s + rig.state.ApiHost + busySeries).toStdString();
    ListEpisodes(rig.state, rig.http, rig.view);
    const int listingConnection = rig.LastConnection();
    // The search closed its connection on finishing, so this listing had to open a new one.
    EXPECT_NE(listingConnection, searchConnection);
    ListEpisodes(rig.state, rig.http, rig.view);
    // Without this check the next step would prove nothing: two listings in a row share a
    // connection, so a change after the coming search is that search's doing.
    EXPECT_EQ(rig.LastConnection(), listingConnection);

    // ...which a search that requests nothing closes.
    SearchCorners(rig.state, rig.http, rig.view);
    // The search itself sends nothing, as the catalogue is already held, so only the next request
    // can show that the connection was closed.
    ListEpisodes(rig.state, rig.http, rig.view);
    EXPECT_NE(rig.LastConnection(), listingConnection);

    // A search ended by an error does not close it.
    const int openConnection = rig.LastConnection();
    // An empty keyword raises at the first record, which is after the fetch step but before the
    // end of the search, where the connection is closed.
    rig.view.keyword.clear();
    EXPECT_THROW(SearchCorners(rig.state, rig.http, rig.view), RegexError);
    ListEpisodes(rig.state, rig.http, rig.view);
    EXPECT_EQ(rig.LastConnection(), openConnection);
}

// --- Documents of other shapes -----------------------------------------------------------------------------

using test::Raised;

struct ShapeCase {
    const char* name;
    QByteArray document;
    // QString() is the empty keyword. It raises only when a record is tested against it: with
    // {"title":"A"} there is a Regex error, with an empty corners array there is none.
    QString keyword;
    // Conversion stands for a member of the wrong JSON type, Regex for a bad keyword and
    // JsonReader for broken JSON. An id's type matters only once its corner matches, while a title
    // is converted for every record: the title 5 raises even though the keyword "Z" matches
    // nothing.
    Raised raised;
    std::vector<Listed> shown;  // the list afterwards; with an error, what was added before it
};

class SearchDocument : public CornerSearch, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(SearchDocument, ListsWhatItMatchedAndStopsWhereAnErrorIsRaised) {
    const ShapeCase& c = GetParam();
    rig.server.setRoute(CatalogueRig::kNewArrivalsPath, Served(c.document));
    rig.view.keyword = c.keyword;
    rig.view.cornerCountText = u"before"_s;

    const auto search = [&] { SearchCorners(rig.state, rig.http, rig.view); };
    test::ExpectRaised(c.raised, search);

    // Checked after an error too, since items already added stay. In NumericIdOfMatchedCorner A1
    // is listed, A2 raises on its numeric corner_site_id, and A3 is never reached, so the list
    // holds A1 alone.
    EXPECT_EQ(Shown(rig), c.shown);
    EXPECT_TRUE(rig.state.NewArrivalsLoaded);  // the answer is kept whatever it holds
    // The list is cleared once, before the records are read, so also when the first record raises.
    EXPECT_EQ(rig.view.calls.count(u"ClearCorners"_s), 1);
    // The count is written last. After an error the old text stays, although the list itself has
    // already been rebuilt in part.
    if (c.raised == Raised::Nothing)
        EXPECT_EQ(rig.view.cornerCountText, QString::number(c.shown.size()));
    else
        EXPECT_EQ(rig.view.cornerCountText, u"before"_s);
}

// Members may come in any order, and ids are held until the record's title is known to match. Ids
// that are absent or null give empty strings and do not take over those of the record before. Key
// names are matched exactly, so Series_Site_Id leaves the series id empty. Titles and ids inside
// nested objects or arrays are neither matched nor converted: Beta and Gamma are not listed, and
// the nested title 5 raises nothing.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SearchDocument,
    ::testing::Values(
        ShapeCase{
            "OldEightMemberRecords",
            R"({"corners":[{"id":1,"title":"A","radio_broadcast":"R1","corner_name":"","onair_date":"d",)"
            R"("thumbnail_url":"u","series_site_id":"S1","corner_site_id":"01"},)"
            R"({"id":2,"title":"B","radio_broadcast":"R1","corner_name":"","onair_date":"d",)"
            R"("thumbnail_url":"u","series_site_id":"S2","corner_site_id":"02"}]})",
            u"A|B"_s,
            Raised::Nothing,
            {{u"A"_s, u"S1"_s, u"01"_s}, {u"B"_s, u"S2"_s, u"02"_s}}},
        ShapeCase{"IdsBeforeTitle",
                  R"({"corners":[{"corner_site_id":"02","series_site_id":"S","title":"A"}]})",
                  u"A"_s,
                  Raised::Nothing,
                  {{u"A"_s, u"S"_s, u"02"_s}}},
        ShapeCase{"NumericIdOfUnmatchedCorner",
                  R"({"corners":[{"title":"A","series_site_id":1,"corner_site_id":"01"},)"
                  R"({"title":"B","series_site_id":"S","corner_site_id":"02"}]})",
                  u"B"_s,
                  Raised::Nothing,
                  {{u"B"_s, u"S"_s, u"02"_s}}},
        ShapeCase{"NumericIdBeforeTitleOfUnmatchedCorner",
                  R"({"corners":[{"series_site_id":1,"title":"A"},{"title":"B"}]})",
                  u"B"_s,
                  Raised::Nothing,
                  {{u"B"_s, QString(), QString()}}},
        ShapeCase{"NumericIdOfMatchedCorner",
                  R"({"corners":[{"title":"A1","series_site_id":"S","corner_site_id":"01"},)"
                  R"({"title":"A2","series_site_id":"S","corner_site_id":2},{"title":"A3"}]})",
                  u"A"_s,
                  Raised::Conversion,
                  {{u"A1"_s, u"S"_s, u"01"_s}}},
        ShapeCase{"BooleanIdBeforeTitleOfMatchedCorner",
                  R"({"corners":[{"series_site_id":true,"title":"A"}]})",
                  u"A"_s,
                  Raised::Conversion,
                  {}},
        ShapeCase{
            "NumericTitle", R"({"corners":[{"title":"A"},{"title":5}]})", u"Z"_s, Raised::Conversion, {}},
        ShapeCase{"NullIds",
                  R"({"corners":[{"title":"A","series_site_id":null,"corner_site_id":null}]})",
                  u"A"_s,
                  Raised::Nothing,
                  {{u"A"_s, QString(), QString()}}},
        ShapeCase{"NoIds",
                  R"({"corners":[{"title":"A"}]})",
                  u"A"_s,
                  Raised::Nothing,
                  {{u"A"_s, QString(), QString()}}},
        ShapeCase{"NoTitleNeverMatches",
                  R"({"corners":[{"series_site_id":"S","corner_site_id":"01"}]})",
                  u"."_s,
                  Raised::Nothing,
                  {}},
        ShapeCase{"KeysAreCaseSensitive",
                  R"({"corners":[{"Title":"A"},{"title":"B","Series_Site_Id":"S","corner_site_id":"01"}]})",
                  u"A|B"_s,
                  Raised::Nothing,
                  {{u"B"_s, QString(), u"01"_s}}},
        ShapeCase{"OtherMembersAreNotRead",
                  R"({"corners":[{"id":"not a number","title":"A","started_at":1.5,"corner_original":false,)"
                  R"("series_site_id":"S","corner_site_id":"01"}]})",
                  u"A"_s,
                  Raised::Nothing,
                  {{u"A"_s, u"S"_s, u"01"_s}}},
        // Only the record's own members count; a nested object is passed over whole.
        ShapeCase{"NestedObjectKeepsTheLaterIds",
                  R"({"corners":[{"title":"A","tags":{"x":1},"series_site_id":"S","corner_site_id":"01"}]})",
                  u"A"_s,
                  Raised::Nothing,
                  {{u"A"_s, u"S"_s, u"01"_s}}},
        ShapeCase{
            "NestedKeysAreNotTheRecords",
            R"({"corners":[{"title":"Alpha","radio_broadcast":{"title":"Beta","series_site_id":"X",)"
            R"("corner_site_id":"Y","more":[{"title":"Gamma"}]},"series_site_id":"S1","corner_site_id":"01"},)"
            R"({"title":"Delta","list":[{"series_site_id":"Z"}],"corner_site_id":"02"}]})",
            u"Alpha|Beta|Gamma|Delta"_s,
            Raised::Nothing,
            {{u"Alpha"_s, u"S1"_s, u"01"_s}, {u"Delta"_s, QString(), u"02"_s}}},
        ShapeCase{"NestedNumbersAreNotRead",
                  R"({"corners":[{"title":"A","radio_broadcast":{"title":5,"series_site_id":true}}]})",
                  u"A"_s,
                  Raised::Nothing,
                  {{u"A"_s, QString(), QString()}}},
        ShapeCase{"NoCornersMember", R"({"series":[{"title":"A"}]})", u"A"_s, Raised::Nothing, {}},
        ShapeCase{"EmptyCorners", R"({"corners":[]})", u"A"_s, Raised::Nothing, {}},
        ShapeCase{"EmptyKeywordWithoutRecords", R"({"corners":[]})", QString(), Raised::Nothing, {}},
        ShapeCase{"EmptyKeyword", R"({"corners":[{"title":"A"}]})", QString(), Raised::Regex, {}},
        ShapeCase{"InvalidKeyword", R"({"corners":[{"title":"A"}]})", u"(A"_s, Raised::Regex, {}},
        ShapeCase{"BrokenAfterFirstRecord",
                  R"({"corners":[{"title":"A","series_site_id":"S","corner_site_id":"01"},{"title":)",
                  u"A"_s,
                  Raised::JsonReader,
                  {{u"A"_s, u"S"_s, u"01"_s}}}),
    test::CaseName{});

TEST_F(CornerSearch, JsonThatBreaksLaterIsKeptForTheRun) {
    // The leading brace is what sets this body apart from the refused "<html>error</html>": it
    // passes the check made at the fetch and is held, and the reader fails only when it gets to
    // the "<".
    rig.server.setRoute(CatalogueRig::kNewArrivalsPath, Served("{<html>error</html>"));
    rig.view.keyword = u"A"_s;
    EXPECT_THROW(SearchCorners(rig.state, rig.http, rig.view), JsonReaderError);
    rig.server.setRoute(CatalogueRig::kNewArrivalsPath,
                        Served(CatalogueRig::Fixture(u"new_arrivals.json"_s)));
    // The server has a good document by now, but the search does not ask for it and fails on the
    // held text again.
    EXPECT_THROW(SearchCorners(rig.state, rig.http, rig.view), JsonReaderError);
    EXPECT_EQ(rig.RequestsFor(CatalogueRig::kNewArrivalsPath), 1);
}

TEST_F(CornerSearch, NonUtf8AnswerIsNotKeptSoTheNextSearchRequestsAgain) {
    // The byte 0xFF cannot occur in UTF-8, so the answer fails to decode although its JSON
    // structure is whole.
    rig.server.setRouteSequence(CatalogueRig::kNewArrivalsPath,
                                {Served(QByteArray("{\"corners\":[{\"title\":\"\xff\"}]}")),
                                 Served(CatalogueRig::Fixture(u"new_arrivals.json"_s))});
    rig.view.keyword = u"深夜便"_s;
    // Unlike a failed status or a refused body, this one leaves the search as an exception and not
    // as a message.
    EXPECT_THROW(SearchCorners(rig.state, rig.http, rig.view), EncodingError);
    // Decoding comes before the loaded flag is set and before the list is cleared. Were the flag
    // set first, the next search would not request again.
    EXPECT_FALSE(rig.state.NewArrivalsLoaded);
    EXPECT_FALSE(rig.view.calls.contains(u"ClearCorners"_s));

    SearchCorners(rig.state, rig.http, rig.view);
    EXPECT_EQ(rig.RequestsFor(CatalogueRig::kNewArrivalsPath), 2);
    EXPECT_EQ(rig.view.cornerTexts(), QStringList{u"ラジオ深夜便"_s});
}

// Every match is kept, past any fixed table size, and a later search with fewer matches leaves the entries
// beyond its own count as they were.
TEST_F(CornerSearch, KeepsEveryMatchAndNeverShrinksTheTables) {
    constexpr int kCorners = 350;
    QByteArray document = "{\"corners\":[";
    for (int i = 0; i < kCorners; ++i) {
        // Each %2 takes the same three-digit number, so record 7 has c007, S007 and 007. The
        // padding makes text order equal number order: unpadded, c99 would sort after c349 and the
        // last item would be another one. Only the first record goes without the comma in front.
        document += uR"(%1{"title":"c%2","series_site_id":"S%2","corner_site_id":"%2"})"_s
                        .arg(i == 0 ? u""_s : u","_s)
                        .arg(i, 3, 10, QLatin1Char('0'))
                        .toUtf8();
    }
    document += "]}";
    rig.server.setRoute(CatalogueRig::kNewArrivalsPath, Served(document));

    rig.view.keyword = u"c"_s;
    SearchCorners(rig.state, rig.http, rig.view);
    // Stops the test here if nothing was listed, since back() below needs an element.
    ASSERT_EQ(rig.view.corners.size(), static_cast<size_t>(kCorners));
    EXPECT_EQ(rig.view.cornerCountText, QString::number(kCorners));
    const std::vector<Listed> all = Shown(rig);
    EXPECT_EQ(all.back(), (Listed{u"c349"_s, u"S349"_s, u"349"_s}));
    EXPECT_EQ(rig.state.CornerRefs.size(), static_cast<size_t>(kCorners));

    rig.view.keyword = u"c349"_s;
    SearchCorners(rig.state, rig.http, rig.view);
    // The single match is number 0 now, so it overwrites entry 0, which held c000 until this
    // search.
    EXPECT_EQ(Shown(rig), (std::vector<Listed>{{u"c349"_s, u"S349"_s, u"349"_s}}));
    EXPECT_EQ(rig.state.CornerRefs.size(), static_cast<size_t>(kCorners));
    // Entries 1 to 349 are left from the first search: index 1 is still S001 and the last title
    // still c349. The size of the tables is therefore not the number of listed corners; that is
    // the view's count.
    EXPECT_EQ(rig.state.CornerRefs.at(1).SiteId, u"S001"_s);
    EXPECT_EQ(rig.state.CornerTitles.at(kCorners - 1), u"c349"_s);
}

}  // namespace
}  // namespace kanorive
