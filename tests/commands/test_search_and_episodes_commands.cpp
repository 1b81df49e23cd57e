// kanorive-rec search and episodes as a user runs them, and the catalogue they read: its corners named in
// every form users copy, keywords that match nothing, failures in plain words, records the catalogue
// spoils. The real program against the loopback HTTPS catalogue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "support/CaseName.h"
#include "support/RecorderRun.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::ClosingDate;
using test::ContentsId;
using test::kSeriesTitle;
using test::kStreamSeconds;
using test::PrintedClosing;
using test::PrintTo;
using test::RecorderRun;
using test::RunOutput;
using test::Spoiler;

using ::testing::HasSubstr;

// Three views of one catalogue: search as JSON and as lines, then episodes as JSON and as lines.
// The search object is compared whole, so an added, missing or renamed key fails, while the
// episode's keys are compared one by one.
TEST_F(RecorderRun, SearchAndEpisodesPrintJsonArraysWithStableKeys) {
    // The corner name matches where the title does not.
    const RunOutput search = RunRec({u"search"_s, u"入門"_s, u"--json"_s});
    // The error output is streamed into the failure message, and a failed run stops here before
    // its output is parsed.
    ASSERT_EQ(search.exitCode, 0) << search.err.toStdString();
    const QJsonArray corners = QJsonDocument::fromJson(search.out.toUtf8()).array();
    // Must be an ASSERT, since element 0 is read next.
    ASSERT_EQ(corners.size(), 1) << search.out.toStdString();
    // Both ids are compared as text, so the leading zero of "01" has to survive; as a number it
    // would fail.
    EXPECT_EQ(corners[0].toObject(),
              (QJsonObject{{u"title"_s, kSeriesTitle},
                           {u"corner_name"_s, u"入門編"_s},
                           {u"site_id"_s, u"PMMJ59J6N2"_s},
                           {u"corner_id"_s, u"01"_s},
                           {u"last_broadcast"_s, u"2026-12-16"_s},
                           {u"station"_s, u"NHK R2"_s},
                           {u"thumbnail_url"_s, QString(server->baseUrl() + u"/thumb.jpg"_s)}}));

    // The keyword acts as a regular expression. The branch ^ラジオ hits a title's start and 入門 hits a
    // corner name, so one keyword finds two corners.
    const RunOutput lines = RunRec({u"search"_s, u"^ラジオ|入門"_s});
    // Four columns parted by tabs: title, corner name, SITE/CORNER, last broadcast. A corner
    // without a name or a date keeps its tabs, so the columns stay in place for scripts that split
    // the line.
    EXPECT_EQ(lines.out,
              u"ラジオ英会話\t\tX/01\t\n" + kSeriesTitle + u"\t入門編\tPMMJ59J6N2/01\t2026-12-16\n"_s);

    const RunOutput list = RunRec({u"episodes"_s, u"PMMJ59J6N2/01"_s, u"--json"_s});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QJsonArray array = QJsonDocument::fromJson(list.out.toUtf8()).array();
    // The indexed checks below need element 0, and the default series serves three episodes.
    ASSERT_EQ(array.size(), 3);
    const QJsonObject first = array[0].toObject();
    EXPECT_EQ(first[u"id"_s].toString(), u"101"_s);
    EXPECT_EQ(first[u"title"_s].toString(), episodes[0].title);
    EXPECT_EQ(first[u"sub_title"_s].toString(), u"講師 田中"_s);
    // Times carry the +09:00 offset in the JSON, with seconds; the plain listing further down
    // shows the same start without seconds and with a blank for the T.
    EXPECT_EQ(first[u"start"_s].toString(), u"2026-12-14T06:00:00+09:00"_s);
    EXPECT_EQ(first[u"duration_seconds"_s].toInt(), kStreamSeconds);
    // Only the closing day comes from the episode through ClosingDate; the time of day, 06:15, is
    // fixed here.
    EXPECT_EQ(first[u"closed_at"_s].toString(),
              ClosingDate(episodes[0]).toString(u"yyyy-MM-dd"_s) + u"T06:15:00+09:00"_s);
    EXPECT_EQ(first[u"stream_url"_s].toString(), server->baseUrl() + u"/a/index.m3u8"_s);
    EXPECT_EQ(first[u"contents_id"_s].toString(), ContentsId(episodes[0]));

    // The same corner given as two words, this time without --json. Only the first episode's row
    // is looked for: start, length as h:mm:ss (0:00:04), title, closing time.
    const RunOutput plain = RunRec({u"episodes"_s, u"PMMJ59J6N2"_s, u"01"_s});
    EXPECT_THAT(plain.out.toStdString(),
                HasSubstr(u"2026-12-14 06:00+09:00\t0:00:04\tまいにちフランス語 入門編 第1回\t%1\n"_s
                              .arg(PrintedClosing(episodes[0]))
                              .toStdString()));
}

// One way of writing the corner PMMJ59J6N2/01. The expectations are not part of the case, so a new
// form must name that same corner.
struct CornerFormCase {
    const char* name;
    QStringList words;  // as given to episodes; one word is given to --series too
};

// Joins the plain fixture with a parameter, so the cases get the server and runner that the TEST_F
// tests use.
class CornerForm : public RecorderRun, public ::testing::WithParamInterface<CornerFormCase> {};

// Passing means the form was understood, because only the right corner leads to its three episodes
// and their titles.
TEST_P(CornerForm, NamesTheCornerToEpisodesAndToSeries) {
    const CornerFormCase& c = GetParam();
    const RunOutput list = RunRec(QStringList{u"episodes"_s} + c.words + QStringList{u"--json"_s});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(list.out.toUtf8()).array().size(), 3) << list.out.toStdString();
    // --series takes a single value, so the TwoWords case ends after the episodes run.
    // OneWordWithABlank is one argument that holds a blank, and therefore goes through both.
    if (c.words.size() == 1) {
        // With --dry-run it is enough that the first episode's title is printed.
        const RunOutput record = RunRec({u"record"_s, u"--series"_s, c.words.first(), u"--dry-run"_s});
        ASSERT_EQ(record.exitCode, 0) << record.err.toStdString();
        EXPECT_THAT(record.out.toStdString(), HasSubstr(episodes[0].title.toStdString()));
    }
}

// The parser has to reduce each form to site and corner. From the player address
// PMMJ59J6N2_01_4033285 the third part has to be dropped, and in the full-width form the letters,
// the digits and the slash all differ from their ASCII counterparts.
INSTANTIATE_TEST_SUITE_P(
    Cases, CornerForm,
    ::testing::Values(CornerFormCase{"SlashAsSearchPrintsIt", {u"PMMJ59J6N2/01"_s}},
                      CornerFormCase{"TwoWords", {u"PMMJ59J6N2"_s, u"01"_s}},
                      CornerFormCase{"OneWordWithABlank", {u"PMMJ59J6N2 01"_s}},
                      CornerFormCase{"Underscore", {u"PMMJ59J6N2_01"_s}},
                      CornerFormCase{"FullWidthAsAnInputMethodTypesIt", {u"ＰＭＭＪ５９Ｊ６Ｎ２／０１"_s}},
                      CornerFormCase{"CatchUpPageAddress",
                                     {u"https://www.nhk.or.jp/radio/ondemand/detail.html?p=PMMJ59J6N2_01"_s}},
                      CornerFormCase{
                          "PlayerAddress",
                          {u"https://www.nhk.or.jp/radio/player/ondemand.html?p=PMMJ59J6N2_01_4033285"_s}}),
    test::CaseName());

// The expected lines are compared exactly, in order and number, so a message printed twice fails
// as surely as one left out.
struct NoMatchCase {
    const char* name;
    QStringList arguments;
    // 1 when nothing at all was matched, 0 when another keyword or a named series still gives the
    // run something to do.
    int exitCode;
    QStringList told;  // the lines on standard error, each a keyword that matched nothing
    QString language;  // LC_ALL of the run; empty: the tests' own
};

class KeywordThatMatchesNothing : public RecorderRun, public ::testing::WithParamInterface<NoMatchCase> {};

// Each case runs once, then its error output is narrowed to the lines that mention the unmatched
// keyword.
TEST_P(KeywordThatMatchesNothing, IsToldOnStandardErrorAndFailsTheRunWhenNoKeywordMatched) {
    const NoMatchCase& c = GetParam();
    // Written for each case, though only RecordItFromTheKeywordsFile names it in its arguments.
    QFile keys(work.filePath(u"keys.txt"_s));
    ASSERT_TRUE(keys.open(QIODevice::WriteOnly));
    keys.write("ドイツ語\n\nフランス語\nドイツ語\n");
    keys.close();
    // Has to be set before RunRec, which starts the program.
    if (!c.language.isEmpty()) {
        moreEnvironment.insert(u"LC_ALL"_s, c.language);
    }
    const RunOutput run = RunRec(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    QStringList told;
    // Other messages on standard error do not disturb the comparison, as only lines with ドイツ語 are
    // kept.
    for (const QString& line : run.err.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.contains(u"ドイツ語"_s)) {
            told << line;
        }
    }
    EXPECT_EQ(told, c.told) << run.err.toStdString();
    if (c.arguments.contains(u"--json"_s)) {
        EXPECT_EQ(QJsonDocument::fromJson(run.out.toUtf8()).array(), QJsonArray()) << run.out.toStdString();
    }
}

// The English message shared by most cases. A keyword from a file has the file and line between
// the program's name and the text, so those two lines are spelled out in their case.
const QString kNoCorner = u"kanorive-rec: no corner of the catalogue matches \"ドイツ語\""_s;

// The same notice is expected from search and record, with and without --json. The keywords-file
// case also passes -q, so that option must not silence it.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeywordThatMatchesNothing,
    ::testing::Values(
        NoMatchCase{"SearchForIt", {u"search"_s, u"ドイツ語"_s}, 1, {kNoCorner}, {}},
        NoMatchCase{"SearchForItInJson", {u"search"_s, u"ドイツ語"_s, u"--json"_s}, 1, {kNoCorner}, {}},
        NoMatchCase{"SearchForItInJapanese",
                    {u"search"_s, u"ドイツ語"_s},
                    1,
                    {u"kanorive-rec: 「ドイツ語」に一致するコーナーはカタログにありません"_s},
                    u"ja_JP.UTF-8"_s},
        NoMatchCase{"RecordIt", {u"record"_s, u"ドイツ語"_s, u"--dry-run"_s}, 1, {kNoCorner}, {}},
        NoMatchCase{
            "RecordItInJson", {u"record"_s, u"ドイツ語"_s, u"--dry-run"_s, u"--json"_s}, 1, {kNoCorner}, {}},
        NoMatchCase{"RecordItBesideOneThatMatches",
                    {u"record"_s, u"ドイツ語"_s, u"フランス語"_s, u"--dry-run"_s},
                    0,
                    {kNoCorner},
                    {}},
        NoMatchCase{"RecordItBesideANamedSeries",
                    {u"record"_s, u"ドイツ語"_s, u"--series"_s, u"PMMJ59J6N2/01"_s, u"--dry-run"_s},
                    0,
                    {kNoCorner},
                    {}},
        NoMatchCase{"RecordItFromTheKeywordsFile",
                    {u"record"_s, u"--keywords-file"_s, u"keys.txt"_s, u"--dry-run"_s, u"-q"_s},
                    0,
                    {u"kanorive-rec: keys.txt:1: no corner of the catalogue matches \"ドイツ語\""_s,
                     u"kanorive-rec: keys.txt:4: no corner of the catalogue matches \"ドイツ語\""_s},
                    {}}),
    test::CaseName());

// Failure and advice are two neighbouring lines of the output, and the test checks that they
// follow each other directly.
struct AdviceCase {
    const char* name;
    QStringList arguments;
    QString apiHost;   // empty: the loopback server
    QString language;  // LC_ALL of the run; empty: the tests' own
    QString failure;   // the failure's line
    QString advice;    // the plain-words line right after it
};

class FailureAdvice : public RecorderRun, public ::testing::WithParamInterface<AdviceCase> {};

// Finds the first line that begins with the failure's text, then looks for the advice in the line
// after it.
TEST_P(FailureAdvice, FollowsTheFailuresNameInPlainWords) {
    const AdviceCase& c = GetParam();
    if (!c.apiHost.isEmpty()) {
        moreEnvironment.insert(u"KANORIVE_API_HOST"_s, c.apiHost);
    }
    if (!c.language.isEmpty()) {
        moreEnvironment.insert(u"LC_ALL"_s, c.language);
    }
    // No retries, so an unreachable host or a 404 is reported after the first attempt.
    const RunOutput run = RunRec(c.arguments + QStringList{u"--retries"_s, u"0"_s});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // The two streams are joined because record reports its failure as a "failed" row and the
    // other commands as a "kanorive-rec:" line; the case does not say on which stream.
    const QString said = run.out + run.err;
    const QStringList lines = said.split(u'\n');
    // indexOf matches a whole string against the expression, so the trailing .* turns it into a
    // test of the line's beginning. Escaping keeps dots and other special characters in the
    // failure text literal.
    const qsizetype at = lines.indexOf(QRegularExpression(QRegularExpression::escape(c.failure) + u".*"_s));
    ASSERT_GE(at, 0) << said.toStdString();
    // Guards the read of the next line when the failure is the last one printed.
    ASSERT_LT(at + 1, lines.size());
    EXPECT_THAT(lines[at + 1].toStdString(), HasSubstr(c.advice.toStdString()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureAdvice,
    ::testing::Values(
        AdviceCase{"RecordASeriesTheCatalogueLacks",
                   {u"record"_s, u"--series"_s, u"PMMJ59J6N2/99"_s, u"--dry-run"_s},
                   {},
                   {},
                   u"failed    PMMJ59J6N2/99: cannot fetch the series PMMJ59J6N2/99: HTTP 404"_s,
                   u"          The catalogue of localhost has no such series"_s},
        AdviceCase{"ListASeriesTheCatalogueLacksInJapanese",
                   {u"episodes"_s, u"PMMJ59J6N2/99"_s},
                   {},
                   u"ja_JP.UTF-8"_s,
                   u"kanorive-rec: "_s,
                   u"kanorive-rec: localhost の番組情報にそのシリーズはありません"_s},
        AdviceCase{"SearchACatalogueThatCannotBeReached",
                   {u"search"_s, u"x"_s},
                   u"127.0.0.1:1"_s,
                   {},
                   u"kanorive-rec: cannot fetch the new arrivals: CURLE_COULDNT_CONNECT"_s,
                   u"kanorive-rec: 127.0.0.1 could not be reached. Check the network connection"_s},
        AdviceCase{"RecordFromACatalogueThatCannotBeReached",
                   {u"record"_s, u"x"_s, u"--dry-run"_s},
                   u"127.0.0.1:1"_s,
                   {},
                   u"failed    catalogue: cannot fetch the new arrivals: CURLE_COULDNT_CONNECT"_s,
                   u"          127.0.0.1 could not be reached."_s}),
    test::CaseName());

// One record the catalogue spoils is passed over with a warning that names it; a list that is not a list
// is a failure.
struct SpoiltCase {
    const char* name;
    // Receives the new arrivals document and the series document, and changes either in place.
    Spoiler spoil;
    QStringList arguments;
    int exitCode;
    const char* out;  // expected in the standard output
    // An empty text is found in any output, so such a case leaves the error output unchecked.
    const char* err;  // expected in the error output
};

class SpoiltCatalogue : public RecorderRun, public ::testing::WithParamInterface<SpoiltCase> {};

// One damaged element must cost no more than itself: the run keeps its exit code and still prints
// the neighbouring records.
TEST_P(SpoiltCatalogue, LosesOnlyTheRecordItSpoils) {
    const SpoiltCase& c = GetParam();
    // The spoilt documents must be in place before the program starts and fetches them.
    ServeCatalogue(c.spoil);
    const RunOutput run = RunRec(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
    EXPECT_THAT(run.out.toStdString(), HasSubstr(c.out));
    EXPECT_THAT(run.err.toStdString(), HasSubstr(c.err));
}

// Replaces member `key` of element `index` of the array `list` in `document`.
void SetElementMember(QJsonObject& document, const QString& list, int index, const QString& key,
                      const QJsonValue& value) {
    // Qt's JSON containers hand out copies, so the changed element has to be stored back into the
    // array and the array into the document. Without both steps the document would stay as it was.
    QJsonArray array = document[list].toArray();
    QJsonObject element = array[index].toObject();
    element[key] = value;
    array[index] = element;
    document[list] = array;
}

// Damage to one element expects exit code 0, damage to the whole list 1. Messages count elements
// from 0, so episodes[1] is 第2回.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpoiltCatalogue,
    ::testing::Values(
        SpoiltCase{
            "ACornerTitleThatIsAnArray",
            [](QJsonObject& newArrivals, QJsonObject&) {
                // The keyword "." matches any text, so the spoilt corner is missing for its title
                // alone and the other corner is still listed.
                SetElementMember(newArrivals, u"corners"_s, 0, u"title"_s, QJsonArray{1, 2});
            },
            {u"search"_s, u"."_s},
            0,
            "まいにちフランス語\t入門編\tPMMJ59J6N2/01",
            "corners[0] of the catalogue is passed over: \"title\" holds an object or array, not text"},
        SpoiltCase{
            "AnEpisodeClosingTimeThatIsAnObject",
            [](QJsonObject&, QJsonObject& series) {
                // Only 第2回 is spoilt; the dry run must go on to 第3回 behind it.
                SetElementMember(series, u"episodes"_s, 1, u"closed_at"_s, QJsonObject{});
            },
            {u"record"_s, u"入門"_s, u"-o"_s, u"out"_s, u"--dry-run"_s},
            0,
            "would record  out/まいにちフランス語/2026-12-16 まいにちフランス語 入門編 第3回.m4a",
            "episodes[1] \"まいにちフランス語 入門編 第2回\" of the series PMMJ59J6N2/01 is passed over"},
        SpoiltCase{
            "AnEpisodeSubTitleWithALoneSurrogate",  // written as the escape "\ud800", no low one after it
            [](QJsonObject&, QJsonObject& series) {
                // Unlike the other spoilt members, this one does not cost the episode: 第2回 itself
                // is expected to be recorded, in a real run without --dry-run.
                SetElementMember(series, u"episodes"_s, 1, u"program_sub_title"_s,
                                 QString(u"講師 "_s + QChar(0xD800) + u" 田中"_s));
            },
            {u"record"_s, u"--series"_s, u"PMMJ59J6N2/01"_s, u"-o"_s, u"out"_s},
            0,
            "recorded  out/まいにちフランス語/2026-12-15 まいにちフランス語 入門編 第2回.m4a",
            ""},
        SpoiltCase{"CornersThatAreNoList",
                   [](QJsonObject& newArrivals, QJsonObject&) { newArrivals[u"corners"_s] = QJsonObject{}; },
                   {u"record"_s, u"入門"_s, u"-o"_s, u"out"_s, u"--dry-run"_s},
                   1,
                   "failed    catalogue: the catalogue has no corner list",
                   ""},
        SpoiltCase{"EpisodesThatAreNoList",
                   [](QJsonObject&, QJsonObject& series) { series[u"episodes"_s] = u"none"_s; },
                   {u"record"_s, u"--series"_s, u"PMMJ59J6N2/01"_s, u"-o"_s, u"out"_s},
                   1,
                   "the series PMMJ59J6N2/01 has no episode list",
                   ""}),
    test::CaseName());

}  // namespace
}  // namespace kanorive
