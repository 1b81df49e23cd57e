// File names from templates: the folders a template makes, and no catalogue value leading outside the output
// folder.
#include <gtest/gtest.h>

#include <QString>

#include "recorder/NameTemplate.h"
#include "recorder/UsageError.h"
#include "support/CaseName.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

// The values the cases start from. They hold nothing that has to be replaced in a path, so an
// underscore in place of a character comes from the value a case puts in.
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
    // Written {} in a case, this is a null string, and the value from Episode stays.
    QString series;  // replaces the series title when set
    QString title;   // replaces the programme title when set
    QString path;
};

// GoogleTest finds this by argument type and prints the case's name in its messages.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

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
    // Throws on a bad template, so each case also shows that its template is accepted.
    CheckNameTemplate(c.nameTemplate);
    EXPECT_EQ(ExpandNameTemplate(c.nameTemplate, fields), c.path);
}

// Separators in a value become underscores, and a leading dot or dash gets one put before it:
// "../../etc/passwd" turns into ".._.._etc_passwd" and then "_.._.._etc_passwd". The line feed,
// the tab and the direction mark U+202E also become one underscore each.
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

TEST(NameTemplate, EmptyFieldFolderStillNamesAFolder) {
    NameFields fields = Episode();
    // Left empty, the first part would make the path "/4330101.m4a", which is absolute.
    fields.corner.clear();
    EXPECT_EQ(ExpandNameTemplate(u"{corner}/{id}"_s, fields), u"_/4330101.m4a"_s);
}

TEST(NameTemplate, CutsALongTitleToFitTheFileSystem) {
    NameFields fields = Episode();
    fields.title = QString(200, QChar(u'語'));  // 600 bytes in UTF-8
    const QString path = ExpandNameTemplate(u"{series}/{title}"_s, fields);
    // Everything after the first slash, which is the file name, since the series title has no
    // slash. The limit of 255 bytes holds for one name, not for the path.
    const QString file = path.section(u'/', 1);
    EXPECT_LE(file.toUtf8().size(), 255);
    // The cut has to come out of the title and spare the extension.
    EXPECT_TRUE(file.endsWith(u".m4a"_s));
}

class BadTemplate : public ::testing::TestWithParam<QString> {};

// What is replaced in a value is refused in the template's own text: absolute paths, dot parts,
// empty parts, a missing file name, unknown fields and unpaired braces.
TEST_P(BadTemplate, IsAUsageError) {
    EXPECT_THROW(CheckNameTemplate(GetParam()), UsageError);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadTemplate,
                         ::testing::Values(u""_s, u"/music/{title}"_s, u"../{title}"_s,
                                           u"{series}/../{title}"_s, u"./{title}"_s, u"{series}//{title}"_s,
                                           u"{series}/"_s, u"{album}"_s, u"{title"_s, u"title}"_s));

}  // namespace
}  // namespace kanorive
