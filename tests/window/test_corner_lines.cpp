// Corners that share a title are told apart by their corner names; the keyword still matches titles only.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "support/FakeCatalogueView.h"
#include "window/CornerSearch.h"

using namespace Qt::StringLiterals;

namespace kanorive {
namespace {

using test::CatalogueRig;
using test::Served;

// Shared titles, a unique title with a name, corners without a usable name (empty, a number, none at all).
const QByteArray kCorners = R"({"corners":[
 {"id":1,"title":"まいにちフランス語","corner_name":"入門編","series_site_id":"F","corner_site_id":"01"},
 {"id":2,"title":"ラジオ深夜便","corner_name":"アーカイブ","series_site_id":"S","corner_site_id":"01"},
 {"id":3,"title":"まいにちフランス語","corner_name":"応用編","series_site_id":"F","corner_site_id":"02"},
 {"id":4,"title":"マイあさ！","corner_name":"","series_site_id":"M","corner_site_id":"01"},
 {"id":5,"title":"マイあさ！","corner_name":7,"series_site_id":"M","corner_site_id":"02"},
 {"id":6,"title":"マイあさ！","corner_name":"健康ライフ","series_site_id":"M","corner_site_id":"13"},
 {"id":7,"title":"NHKジャーナル","series_site_id":"N","corner_site_id":"01"},
 {"id":8,"title":"NHKジャーナル","series_site_id":"N","corner_site_id":"02"}]})";

// Each test gets its own fixture object, so the catalogue is fetched anew and the eight corners
// above are what its search sees.
class CornerLines : public ::testing::Test {
protected:
    CatalogueRig rig;
    void SetUp() override { rig.server.setRoute(CatalogueRig::kNewArrivalsPath, Served(kCorners)); }

    // Each line with the corner site id it opens.
    QStringList Search(const QString& keyword) {
        rig.view.keyword = keyword;
        SearchCorners(rig.state, rig.http, rig.view);
        QStringList shown;
        for (const auto& item : rig.view.corners) {
            // The list is sorted, so an item's row is not its table index; its number is. Record 7
            // is the seventh match of ".", index 6, yet it is shown first.
            shown << item.text + u" -> " + rig.state.CornerRefs.at(size_t(item.number)).SiteId + u'/' +
                         rig.state.CornerRefs.at(size_t(item.number)).CornerSiteId;
        }
        return shown;
    }
};

TEST_F(CornerLines, SharedTitlesShowTheCornerNameAndUniqueTitlesStayAsTheyAre) {
    // A name is added only where it is needed and usable: ラジオ深夜便 has one but is unique, and マイあさ！
    // stays bare for the empty name and for the number 7, which raises no error. The lines follow
    // UTF-16 order: N, ま (U+307E), マ (U+30DE), ラ (U+30E9).
    EXPECT_EQ(Search(u"."_s), (QStringList{
                                  u"NHKジャーナル -> N/01"_s,
                                  u"NHKジャーナル -> N/02"_s,
                                  u"まいにちフランス語 (入門編) -> F/01"_s,
                                  u"まいにちフランス語 (応用編) -> F/02"_s,
                                  u"マイあさ！ -> M/01"_s,
                                  u"マイあさ！ -> M/02"_s,
                                  u"マイあさ！ (健康ライフ) -> M/13"_s,
                                  u"ラジオ深夜便 -> S/01"_s,
                              }));
    EXPECT_EQ(rig.view.cornerCountText, u"8"_s);
    EXPECT_TRUE(rig.view.messages.isEmpty());
}

TEST_F(CornerLines, TheKeywordIsNotMatchedAgainstCornerNames) {
    // Records 1 and 6 carry these words in corner_name, but no title holds either, so neither
    // alternative of the pattern finds anything.
    EXPECT_TRUE(Search(u"入門|健康"_s).isEmpty());
    // A search without hits still writes its count.
    EXPECT_EQ(rig.view.cornerCountText, u"0"_s);
}

}  // namespace
}  // namespace kanorive
