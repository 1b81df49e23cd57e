// File names from templates: the folders a template makes, and no catalogue value leading outside the output
// folder.
#include <gtest/gtest.h>

#include <QString>

#include "recording/NameTemplate.h"
#include "recording/UsageError.h"
#include "support/CaseName.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::PrintTo;

NameFields Episode() {
    NameFields fields;
    fields.series = u"まいにちフランス語"_s;
    fields.corner = u"入門編"_s;
    fields.title = u"まいにちフランス語 入門編 第1回"_s;
    fields.date = u"2026-12-14"_s;
    fields.time = u"0615"_s;
    fields.id = u"4330101"_s;
    fields.site = u"PMMJ59J6N2"_s;
    fields.cornerId = u"01"_s;
    return fields;
}

struct NameCase {
    const char* name;
    QString nameTemplate;
    QString series;  // replaces the series title when set
    QString title;   // replaces the programme title when set
    QString path;
};

class NameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameTable, GivesAPathUnderTheOutputFolder) {
    const NameCase& c = GetParam();
    NameFields fields = Episode();
    if (!c.series.isNull()) {
        fields.series = c.series;
    }
    if (!c.title.isNull()) {
        fields.title = c.title;
    }
    CheckNameTemplate(c.nameTemplate);
    EXPECT_EQ(ExpandNameTemplate(c.nameTemplate, fields), c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameTable,
    ::testing::Values(
        NameCase{"Default",
                 QString::fromUtf8(kDefaultNameTemplate),
                 {},
                 {},
                 u"まいにちフランス語/2026-12-14 まいにちフランス語 入門編 第1回.m4a"_s},
        NameCase{"EveryField",
                 u"{site}-{corner_id}/{corner}/{date}_{time} {id} {series}"_s,
                 {},
                 {},
                 u"PMMJ59J6N2-01/入門編/2026-12-14_0615 4330101 まいにちフランス語.m4a"_s},
        NameCase{"SlashInAValueMakesNoFolder", u"{series}/{title}.m4a"_s, u"A/B"_s, u"../../etc/passwd"_s,
                 u"A_B/_.._.._etc_passwd.m4a"_s},
        NameCase{"ValueThatIsTwoDots", u"{series}/{title}"_s, u".."_s, u"."_s, u"_../_..m4a"_s},
        NameCase{"AbsoluteValue", u"{title}"_s, {}, u"/etc/x"_s, u"_etc_x.m4a"_s},
        NameCase{"LeadingDashCannotBeAnOption", u"{title}"_s, {}, u"-y"_s, u"_-y.m4a"_s},
        NameCase{"ControlCharactersAndLineBreaks", u"{title}"_s, {}, u"a\nb\tc\u202Ed"_s, u"a_b_c_d.m4a"_s},
        NameCase{"EmptyValueAsAFolder",
                 u"{corner}/{title}"_s,
                 {},
                 {},
                 u"入門編/まいにちフランス語 入門編 第1回.m4a"_s},
        NameCase{"ExtensionKeptOnce", u"{id}.M4A"_s, {}, {}, u"4330101.m4a"_s}),
    test::CaseName());

// The fields of a start: the school year turns in April, and the weekday is the day's in Japan.
struct StartCase {
    const char* name;
    QString start;  // ISO 8601, as a content id gives it
    QString path;   // of "{fiscal_year}/{date} {weekday} {time}"
};

class StartFields : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartFields, NameTheSchoolYearAndTheWeekdayInJapan) {
    const StartCase& c = GetParam();
    NameFields fields = Episode();
    FillStartFields(fields, ReadLocalTime(c.start));
    const QString nameTemplate = u"{fiscal_year}/{date} {weekday} {time}"_s;
    CheckNameTemplate(nameTemplate);
    EXPECT_EQ(ExpandNameTemplate(nameTemplate, fields), c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartFields,
    ::testing::Values(
        StartCase{"MarchBelongsToTheYearBefore", u"2027-03-10T06:00:00+09:00"_s,
                  u"2026/2027-03-10 水 0600.m4a"_s},
        StartCase{"LastNightOfMarch", u"2027-03-31T23:59:00+09:00"_s, u"2026/2027-03-31 水 2359.m4a"_s},
        StartCase{"FirstMorningOfApril", u"2027-04-01T00:00:00+09:00"_s, u"2027/2027-04-01 木 0000.m4a"_s},
        StartCase{"NewYearStaysInTheSchoolYear", u"2027-01-01T06:00:00+09:00"_s,
                  u"2026/2027-01-01 金 0600.m4a"_s},
        StartCase{"Sunday", u"2026-12-20T06:00:00+09:00"_s, u"2026/2026-12-20 日 0600.m4a"_s},
        // Given in UTC: still the last day of March there, already April in Japan.
        StartCase{"UtcStartIsTheDayInJapan", u"2027-03-31T15:30:00Z"_s, u"2027/2027-03-31 木 1530.m4a"_s}),
    test::CaseName());

TEST(NameTemplate, EmptyFieldFolderStillNamesAFolder) {
    NameFields fields = Episode();
    fields.corner.clear();
    EXPECT_EQ(ExpandNameTemplate(u"{corner}/{id}"_s, fields), u"_/4330101.m4a"_s);
}

TEST(NameTemplate, CutsALongTitleToFitTheFileSystem) {
    NameFields fields = Episode();
    fields.title = QString(200, QChar(u'語'));  // 600 bytes in UTF-8
    const QString path = ExpandNameTemplate(u"{series}/{title}"_s, fields);
    const QString file = path.section(u'/', 1);
    EXPECT_LE(file.toUtf8().size(), 255);
    EXPECT_TRUE(file.endsWith(u".m4a"_s));
}

struct BadTemplateCase {
    const char* name;
    QString nameTemplate;
};

class BadTemplate : public ::testing::TestWithParam<BadTemplateCase> {};

TEST_P(BadTemplate, IsAUsageError) {
    EXPECT_THROW(CheckNameTemplate(GetParam().nameTemplate), UsageError);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadTemplate,
                         ::testing::Values(BadTemplateCase{"Empty", u""_s},
                                           BadTemplateCase{"AbsolutePath", u"/music/{title}"_s},
                                           BadTemplateCase{"LeadsUpward", u"../{title}"_s},
                                           BadTemplateCase{"GoesUpInTheMiddle", u"{series}/../{title}"_s},
                                           BadTemplateCase{"CurrentFolder", u"./{title}"_s},
                                           BadTemplateCase{"EmptyFolderName", u"{series}//{title}"_s},
                                           BadTemplateCase{"EndsInAFolder", u"{series}/"_s},
                                           BadTemplateCase{"UnknownField", u"{album}"_s},
                                           BadTemplateCase{"UnclosedField", u"{title"_s},
                                           BadTemplateCase{"UnopenedField", u"title}"_s}),
                         test::CaseName{});

}  // namespace
}  // namespace kanorive
