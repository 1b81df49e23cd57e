// Corners as users copy them: the forms read, the ones refused with a message that says what was expected.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "catalogue/Addresses.h"
#include "support/CaseName.h"
#include "support/ScopedJapanese.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::PrintTo;

// One text as a user might paste it, with the two ids it has to give.
struct FormCase {
    const char* name;
    QString text;
    QString siteId;
    QString cornerId;
};

class CornerForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(CornerForm, ReadsTheSiteAndCorner) {
    const CornerRef corner = ReadCornerRef(GetParam().text);
    EXPECT_EQ(corner.SiteId, GetParam().siteId);
    EXPECT_EQ(corner.CornerSiteId, GetParam().cornerId);
}

// A slash or blank divides before an underscore does, so J8_92/01 keeps its underscore in the site
// id. With underscores alone, two parts are site and corner and a third is the episode, which is
// dropped. Full-width characters become ASCII before the ids are checked. In a page address the
// host is matched without regard to case, the other members of the query and the fragment are
// passed over, and percent codes are decoded: PM%4DJ_01 gives PMMJ and 01.
INSTANTIATE_TEST_SUITE_P(
    Forms, CornerForm,
    ::testing::Values(
        FormCase{"Slashed", u"J8792PY43V/01"_s, u"J8792PY43V"_s, u"01"_s},
        FormCase{"SlashedWithUnderscoreInTheSiteId", u"J8_92/01"_s, u"J8_92"_s, u"01"_s},
        FormCase{"Blank", u"PMMJ59J6N2 01"_s, u"PMMJ59J6N2"_s, u"01"_s},
        FormCase{"BlanksAroundAndBetween", u"  PMMJ59J6N2 \t 01 "_s, u"PMMJ59J6N2"_s, u"01"_s},
        FormCase{"Underscored", u"PMMJ59J6N2_01"_s, u"PMMJ59J6N2"_s, u"01"_s},
        FormCase{"PlayersIdsWithTheEpisode", u"PMMJ59J6N2_01_4274621"_s, u"PMMJ59J6N2"_s, u"01"_s},
        FormCase{"ShortSiteIdOfThreeCharacters", u"X7Q/05"_s, u"X7Q"_s, u"05"_s},
        FormCase{"FullWidthFromAnInputMethod", u"ＰＭＭＪ５９Ｊ６Ｎ２／０１"_s, u"PMMJ59J6N2"_s, u"01"_s},
        FormCase{"IdeographicBlank", u"PMMJ59J6N2\u300001"_s, u"PMMJ59J6N2"_s, u"01"_s},
        FormCase{"SeriesPage", u"https://www.nhk.or.jp/radio/ondemand/detail.html?p=PMMJ59J6N2_01"_s,
                 u"PMMJ59J6N2"_s, u"01"_s},
        FormCase{"SeriesPageOverHttpWithoutWww", u"http://nhk.or.jp/radio/ondemand/detail.html?p=AB12_22"_s,
                 u"AB12"_s, u"22"_s},
        FormCase{"PlayerPage", u"https://www.nhk.or.jp/radio/player/ondemand.html?p=18439M2W42_01_4274621"_s,
                 u"18439M2W42"_s, u"01"_s},
        FormCase{
            "PlayerPageWithOtherMembersFirst",
            u"https://www.nhk.or.jp/radio/player/ondemand.html?from=share&p=LR47WW9K14_03_4273803&t=1#top"_s,
            u"LR47WW9K14"_s, u"03"_s},
        FormCase{"PageWithoutScheme", u"www.nhk.or.jp/radio/ondemand/detail.html?p=PMMJ59J6N2_01"_s,
                 u"PMMJ59J6N2"_s, u"01"_s},
        FormCase{"PageInCapitalsWithItsDefaultPort",
                 u"HTTPS://WWW.NHK.OR.JP:443/radio/ondemand/detail.html?p=PMMJ59J6N2_01"_s, u"PMMJ59J6N2"_s,
                 u"01"_s},
        FormCase{"PageWithPercentEncodedIds",
                 u"https://www.nhk.or.jp/radio/ondemand/detail.html?p=PM%4DJ_01"_s, u"PMMJ"_s, u"01"_s}),
    test::CaseName{});

TEST(CornerForm, TakesTheSiteAndCornerAsTwoWordsOfACommandLine) {
    const CornerRef corner = ReadCornerRef(QStringList{u"PMMJ59J6N2"_s, u"01"_s});
    EXPECT_EQ(corner.SiteId, u"PMMJ59J6N2"_s);
    EXPECT_EQ(corner.CornerSiteId, u"01"_s);
    // A single word is read like a pasted text, so the slashed form works there too.
    EXPECT_EQ(ReadCornerRef(QStringList{u"J8792PY43V/13"_s}).CornerSiteId, u"13"_s);
    EXPECT_THROW(ReadCornerRef(QStringList{u"PMMJ59J6N2"_s, u"01"_s, u"02"_s}), CornerFormError);
    // With two words each one has to be an id by itself. The slash in the first makes it none,
    // even though that word alone would be read as a corner.
    EXPECT_THROW(ReadCornerRef(QStringList{u"PMMJ59J6N2/01"_s, u"02"_s}), CornerFormError);
    // No words at all is refused with the same exception and not read as an empty corner.
    EXPECT_THROW(ReadCornerRef(QStringList{}), CornerFormError);
}

// The site id holds an underscore on purpose. Printed as J8_92_01 it would read back as site J8,
// corner 92 and an episode 01; the slash keeps the division clear.
TEST(CornerForm, PrintsTheSlashedFormWhichReadsBack) {
    const CornerRef corner{u"J8_92"_s, u"01"_s};
    EXPECT_EQ(CornerRefText(corner), u"J8_92/01"_s);
    const CornerRef back = ReadCornerRef(CornerRefText(corner));
    EXPECT_EQ(back.SiteId, corner.SiteId);
    EXPECT_EQ(back.CornerSiteId, corner.CornerSiteId);
}

// One text that must be refused, with the beginning of the message it must give, the quoted input
// included.
struct RefusalCase {
    const char* name;
    QString text;
    QString messageStart;  // what the message says it expected
};

class CornerRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Reaching FAIL means nothing was thrown. An exception of another type is not caught here, and
// gtest reports it as a failure.
TEST_P(CornerRefusal, SaysWhatItExpected) {
    try {
        ReadCornerRef(GetParam().text);
        FAIL() << "read as a corner";
    } catch (const CornerFormError& error) {
        // Just the start is compared, so the message may go on after the expected part.
        EXPECT_TRUE(error.Message().startsWith(GetParam().messageStart)) << error.what();
    }
}

// This and the two texts below begin with the quotation mark that closes the user's input; a case
// puts the opening mark and the input before them. This one is for text that is not taken as an
// address.
const QString kNotACorner =
    u"\" names no corner: give SITE/CORNER such as J8792PY43V/01, SITE CORNER, SITE_CORNER"_s;
// For an address whose scheme, host, port or path is not that of a catch-up page.
const QString kNotAPage =
    u"\" is not the address of one of the service's catch-up pages: give "
    u"https://www.nhk.or.jp/radio/ondemand/detail.html?p=SITE_CORNER or "
    u"https://www.nhk.or.jp/radio/player/ondemand.html?p=SITE_CORNER_EPISODE"_s;
// For the right page with a p that is missing, empty, repeated or not a site and corner.
const QString kNoCornerInPage =
    u"\" names no corner: the page's address needs one p=SITE_CORNER in its query"_s;

INSTANTIATE_TEST_SUITE_P(
    Refusals, CornerRefusal,
    ::testing::Values(
        RefusalCase{"Empty", u""_s, u"\"" + kNotACorner},
        RefusalCase{"SiteIdAlone", u"PMMJ59J6N2"_s, u"\"PMMJ59J6N2" + kNotACorner},
        RefusalCase{"EmptyCorner", u"PMMJ59J6N2/"_s, u"\"PMMJ59J6N2/" + kNotACorner},
        RefusalCase{"EmptyCornerUnderscored", u"PMMJ59J6N2_"_s, u"\"PMMJ59J6N2_" + kNotACorner},
        RefusalCase{"EmptySite", u"/01"_s, u"\"/01" + kNotACorner},
        RefusalCase{"TwoSlashes", u"PMMJ59J6N2/01/02"_s, u"\"PMMJ59J6N2/01/02" + kNotACorner},
        RefusalCase{"ThreeWords", u"PMMJ59J6N2 01 02"_s, u"\"PMMJ59J6N2 01 02" + kNotACorner},
        RefusalCase{"FourUnderscoredParts", u"A_B_C_D"_s, u"\"A_B_C_D" + kNotACorner},
        RefusalCase{"DotDotAsACorner", u"PMMJ59J6N2/.."_s, u"\"PMMJ59J6N2/.." + kNotACorner},
        RefusalCase{"QueryCharactersInAnId", u"PMMJ59J6N2/01&x=1"_s, u"\"PMMJ59J6N2/01&x=1" + kNotACorner},
        RefusalCase{"IdLongerThan64", QString(65, u'A') + u"/01",
                    u"\"" + QString(65, u'A') + u"/01" + kNotACorner},
        RefusalCase{"ForeignHost", u"https://www.example.com/radio/ondemand/detail.html?p=PMMJ59J6N2_01"_s,
                    u"\"https://www.example.com/radio/ondemand/detail.html?p=PMMJ59J6N2_01" + kNotAPage},
        RefusalCase{"HostThatOnlyEndsLikeTheService",
                    u"https://evilnhk.or.jp/radio/ondemand/detail.html?p=PMMJ59J6N2_01"_s,
                    u"\"https://evilnhk.or.jp/radio/ondemand/detail.html?p=PMMJ59J6N2_01" + kNotAPage},
        RefusalCase{"UserBeforeTheHost",
                    u"https://www.nhk.or.jp@example.com/radio/ondemand/detail.html?p=A_01"_s,
                    u"\"https://www.nhk.or.jp@example.com/radio/ondemand/detail.html?p=A_01" + kNotAPage},
        RefusalCase{"OtherPort", u"https://www.nhk.or.jp:8443/radio/ondemand/detail.html?p=A_01"_s,
                    u"\"https://www.nhk.or.jp:8443/radio/ondemand/detail.html?p=A_01" + kNotAPage},
        RefusalCase{"OtherScheme", u"ftp://www.nhk.or.jp/radio/ondemand/detail.html?p=A_01"_s,
                    u"\"ftp://www.nhk.or.jp/radio/ondemand/detail.html?p=A_01" + kNotAPage},
        RefusalCase{"PathWithDotDot", u"https://www.nhk.or.jp/radio/x/../ondemand/detail.html?p=A_01"_s,
                    u"\"https://www.nhk.or.jp/radio/x/../ondemand/detail.html?p=A_01" + kNotAPage},
        RefusalCase{"OtherPageOfTheService", u"https://www.nhk.or.jp/radio/ondemand/?p=A_01"_s,
                    u"\"https://www.nhk.or.jp/radio/ondemand/?p=A_01" + kNotAPage},
        RefusalCase{"PageWithoutP", u"https://www.nhk.or.jp/radio/ondemand/detail.html?q=A_01"_s,
                    u"\"https://www.nhk.or.jp/radio/ondemand/detail.html?q=A_01" + kNoCornerInPage},
        RefusalCase{"PageWithEmptyP", u"https://www.nhk.or.jp/radio/ondemand/detail.html?p="_s,
                    u"\"https://www.nhk.or.jp/radio/ondemand/detail.html?p=" + kNoCornerInPage},
        RefusalCase{"PageWithTwoCorners", u"https://www.nhk.or.jp/radio/ondemand/detail.html?p=A_01&p=B_02"_s,
                    u"\"https://www.nhk.or.jp/radio/ondemand/detail.html?p=A_01&p=B_02" + kNoCornerInPage},
        RefusalCase{"PageWithTheSiteIdAlone",
                    u"https://www.nhk.or.jp/radio/ondemand/detail.html?p=PMMJ59J6N2"_s,
                    u"\"https://www.nhk.or.jp/radio/ondemand/detail.html?p=PMMJ59J6N2" + kNoCornerInPage},
        RefusalCase{"PageWithSlashInP", u"https://www.nhk.or.jp/radio/ondemand/detail.html?p=A_../01"_s,
                    u"\"https://www.nhk.or.jp/radio/ondemand/detail.html?p=A_../01" + kNoCornerInPage}),
    test::CaseName{});

// The corner part is far over the 64 characters an id may have, so the text is refused, and the
// message must not repeat it in full.
TEST(CornerRefusal, QuotesNoMoreThanTheStartOfAPastedPage) {
    const QString page = u"A/"_s + QString(100000, u'x');
    try {
        ReadCornerRef(page);
        FAIL() << "read as a corner";
    } catch (const CornerFormError& error) {
        // The limit covers the quoted start and the explanation together, against an input of
        // 100,002 characters.
        EXPECT_LT(error.Message().size(), 400);
    }
}

TEST(CornerRefusal, SaysWhatItExpectedInJapaneseUnderTheJapaneseTranslation) {
    // Kept as a named local so that it lives to the end of the test; an unnamed temporary would be
    // gone before the corner is read.
    const test::ScopedJapanese japanese;
    // Stops here if the translation did not load, since the comparison below would then fail on
    // the language and hide the cause.
    ASSERT_TRUE(japanese.loaded());
    try {
        ReadCornerRef(u"PMMJ59J6N2 01 02"_s);
        FAIL() << "read as a corner";
    } catch (const CornerFormError& error) {
        // The whole message is compared here, not just its start, so a change to the Japanese
        // wording has to be made in this text too.
        EXPECT_EQ(error.Message(),
                  u"「PMMJ59J6N2 01 02」はコーナーを指していません。J8792PY43V/01 のような SITE/CORNER、SITE "
                  u"CORNER、"
                  u"SITE_CORNER、またはサービスのシリーズのページのアドレスで指定してください"_s);
    }
}

// The limit is tested from both sides: 64 characters pass and 65 do not. An empty text is no id
// either.
TEST(CatalogueId, TakesLettersDigitsHyphensAndUnderscoresUpTo64) {
    EXPECT_TRUE(IsWellFormedCatalogueId(u"J8792PY43V"_s));
    EXPECT_TRUE(IsWellFormedCatalogueId(u"a-b_C9"_s));
    EXPECT_TRUE(IsWellFormedCatalogueId(QString(64, u'Z')));
    EXPECT_FALSE(IsWellFormedCatalogueId(QString(65, u'Z')));
    EXPECT_FALSE(IsWellFormedCatalogueId(u""_s));
    EXPECT_FALSE(IsWellFormedCatalogueId(u"J8 92"_s));
    // Refusing the dot also keeps "." and ".." from passing as ids.
    EXPECT_FALSE(IsWellFormedCatalogueId(u"J8.92"_s));
    // The check itself converts nothing, so a caller that takes text from an input method has to
    // go through ReadCornerRef, which turns the full-width forms into ASCII.
    EXPECT_FALSE(IsWellFormedCatalogueId(u"Ｊ８"_s));  // full width is read as ASCII by ReadCornerRef only
}

}  // namespace
}  // namespace kanorive
