#include "window/CornerSearch.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "catalogue/FailureAdvice.h"
#include "catalogue/Fetch.h"
#include "catalogue/KeywordMatch.h"
#include "catalogue/MemberNames.h"
#include "json/RecordWalk.h"
#include "window/CornerLines.h"

namespace kanorive {
namespace {

// The members a search reads, as the service names them.
enum Member { Title, SiteId, CornerSiteId, CornerName };
constexpr std::array<QStringView, 4> kMemberNames = {member::kTitle, member::kSiteId, member::kCornerSiteId,
                                                     member::kCornerName};

// Whether a record's title matched the keyword; unknown until its title has been tested.
enum class TitleMatch { Unknown, Yes, No };

// One id of a corner record. Ids are read only for corners that match: an id met after the title is read at
// once, one met before it is read when the record ends, if the title matched; a refusal comes from that read.
class PendingId {
public:
    void Read(const JsonIterator& it, TitleMatch matched) {
        Reset();
        if (matched == TitleMatch::Yes) {
            value_ = it.AsString();
        } else if (matched == TitleMatch::Unknown) {
            place_ = it.Here();
        }
    }

    QString Take(const JsonIterator& it) {
        if (place_) {
            value_ = it.AsString(*std::exchange(place_, std::nullopt));
        }
        return std::exchange(value_, QString());
    }

    void Reset() {
        value_.clear();
        place_.reset();
    }

private:
    QString value_;
    std::optional<JsonValueRef> place_;  // an id met before the title, not read yet
};

}  // namespace

void SearchCorners(CatalogueState& state, HttpClient& http, CatalogueView& view) {
    if (!state.NewArrivalsLoaded) {
        state.NewArrivalsJson = JsonText();
        const std::string url = NewArrivalsUrl(state.ApiHost);
        if (!FetchCatalogueText(http, url, state.NewArrivalsJson, [&](const CatalogueFailure& failure) {
                view.ShowMessage(ExplainFailure(failure, url));
            })) {
            return;
        }
        state.NewArrivalsLoaded = true;
    }

    state.JsonIterator = std::make_unique<JsonIterator>(state.NewArrivalsJson);
    // As many titles as the last search listed, a fair guess at how many this one lists.
    CornerLines lines(view.CornerCount());
    view.ClearCorners();

    // Records are read by key, at their own level: today's records carry more members than the old fixed
    // layout had, some of them objects whose members must not count as the record's.
    int matchNumber = 0;
    JsonValueRef title;       // read only for a corner that is listed
    JsonValueRef cornerName;  // read only for a listed corner whose title another one shares
    TitleMatch matched = TitleMatch::Unknown;
    KeywordMatcher keyword;  // compiled at the first title, kept while the keyword stays the same
    PendingId siteId;
    PendingId cornerSiteId;

    const auto readMember = [&](JsonIterator& it, int) {
        switch (it.KeyIndex(kMemberNames)) {
            case Title:
                title = it.Here();
                // A title without escapes is matched as the text holds it; any other is decoded first, or
                // refused here when it is not text.
                if (const std::optional<std::string_view> plain = it.PlainUtf8()) {
                    matched = keyword.Matches(*plain, view.Keyword()) ? TitleMatch::Yes : TitleMatch::No;
                } else {
                    matched =
                        keyword.Matches(it.AsString(), view.Keyword()) ? TitleMatch::Yes : TitleMatch::No;
                }
                break;
            case SiteId:
                siteId.Read(it, matched);
                break;
            case CornerSiteId:
                cornerSiteId.Read(it, matched);
                break;
            case CornerName:
                cornerName = it.Here();
                break;
            default:
                break;
        }
    };
    const auto finishRecord = [&](JsonIterator& it, int) {
        if (matched == TitleMatch::Yes) {
            const QString titleText = it.AsString(title);
            QString site = siteId.Take(it);
            QString corner = cornerSiteId.Take(it);
            StoreAt(state.CornerTitles, matchNumber, titleText);
            StoreAt(state.SiteIds, matchNumber, site);
            StoreAt(state.CornerSiteIds, matchNumber, corner);
            StoreAt(state.CornerRefs, matchNumber, CornerRef{std::move(site), std::move(corner)});
            const QString line =
                lines.Add(matchNumber, titleText, it, cornerName,
                          [&view](int ref, const QString& text) { view.RelabelCorner(ref, text); });
            view.AddCorner(line, matchNumber);
            ++matchNumber;
        }
        title = {};
        cornerName = {};
        matched = TitleMatch::Unknown;
        siteId.Reset();
        cornerSiteId.Reset();
    };
    WalkRecordsAtOwnLevel(*state.JsonIterator, member::kCorners + u'[', readMember, finishRecord);

    view.SetCornerCountText(QString::number(view.CornerCount()));
    http.Disconnect();
}

}  // namespace kanorive
