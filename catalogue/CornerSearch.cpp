#include "catalogue/CornerSearch.h"

#include <array>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include "catalogue/CornerLines.h"
#include "catalogue/Errors.h"
#include "catalogue/FailureAdvice.h"
#include "catalogue/KeywordMatch.h"
#include "catalogue/RecordWalk.h"

namespace kanorive {
namespace {

// The members a search reads, as the service names them.
enum Member { Title, SiteId, CornerSiteId, CornerName };
constexpr std::array<QStringView, 4> kMemberNames = {u"title", u"series_site_id", u"corner_site_id",
                                                     u"corner_name"};

// One id of a corner record. Ids are read only for corners that match; an id met before the title is read at
// once, but a refusal is held back until the title has decided whether it matters.
class PendingId {
public:
    void Read(JsonIterator& it, std::optional<bool> matched) {
        refusal_ = nullptr;
        if (matched == false) {
            value_.clear();
            return;
        }
        if (matched == true) {
            value_ = it.AsString();
            return;
        }
        try {
            value_ = it.AsString();
        } catch (const ConversionError&) {
            value_.clear();
            refusal_ = std::current_exception();
        }
    }

    QString Take() {
        if (refusal_) {
            std::rethrow_exception(std::exchange(refusal_, nullptr));
        }
        return std::exchange(value_, QString());
    }

    void Reset() {
        value_.clear();
        refusal_ = nullptr;
    }

private:
    QString value_;
    std::exception_ptr refusal_;
};

// The corner's name only tells apart corners that share a title: a value of another kind reads as none.
QString ReadNameOrEmpty(const JsonIterator& it, JsonValueRef name) {
    try {
        return it.AsString(name);
    } catch (const ConversionError&) {
        return {};
    }
}

}  // namespace

std::string NewArrivalsUrl(const CatalogueState& state) {
    return QString(u"https://" + state.ApiHost + u"/radio-api/app/v1/web/ondemand/corners/new_arrivals")
        .toStdString();
}

void SearchCorners(CatalogueState& state, HttpClient& http, CatalogueView& view) {
    if (!state.NewArrivalsLoaded) {
        state.NewArrivalsJson = JsonText();
        const std::string url = NewArrivalsUrl(state);
        if (!FetchCatalogueText(http, url, state.NewArrivalsJson,
                                [&](const QString& text) { view.ShowMessage(ExplainFailure(text, url)); })) {
            return;
        }
        state.NewArrivalsLoaded = true;
    }

    state.JsonIterator = std::make_unique<JsonIterator>(state.NewArrivalsJson);
    view.ClearCorners();

    // Records are read by key, at their own level: today's records carry more members than the old fixed
    // layout had, some of them objects whose members must not count as the record's.
    int matchNumber = 0;
    JsonValueRef title;           // read only for a corner that is listed
    JsonValueRef cornerName;      // likewise
    std::optional<bool> matched;  // unknown until the record's title has been tested
    KeywordMatcher keyword;       // compiled at the first title, kept while the keyword stays the same
    PendingId siteId;
    PendingId cornerSiteId;

    CornerLines lines;
    const auto readMember = [&](JsonIterator& it, int) {
        switch (it.KeyIndex(kMemberNames)) {
            case Title:
                title = it.Here();
                // A title without escapes is matched as the text holds it; any other is decoded first, or
                // refused here when it is not text.
                if (const std::optional<std::string_view> plain = it.PlainUtf8()) {
                    matched = keyword.Matches(*plain, view.Keyword());
                } else {
                    matched = keyword.Matches(it.AsString(), view.Keyword());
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
        if (matched == true) {
            const QString titleText = it.AsString(title);
            QString site = siteId.Take();
            QString corner = cornerSiteId.Take();
            StoreAt(state.CornerTitles, matchNumber, titleText);
            StoreAt(state.SiteIds, matchNumber, site);
            StoreAt(state.CornerSiteIds, matchNumber, corner);
            StoreAt(state.CornerRefs, matchNumber, CornerRef{std::move(site), std::move(corner)});
            const QString line =
                lines.Add(matchNumber, titleText, ReadNameOrEmpty(it, cornerName),
                          [&view](int ref, const QString& text) { view.RelabelCorner(ref, text); });
            view.AddCorner(line, matchNumber);
            ++matchNumber;
        }
        title = {};
        cornerName = {};
        matched.reset();
        siteId.Reset();
        cornerSiteId.Reset();
    };
    WalkRecordsAtOwnLevel(*state.JsonIterator, QStringLiteral("corners["), readMember, finishRecord);

    view.SetCornerCountText(QString::number(view.CornerCount()));
    http.Disconnect();
}

}  // namespace kanorive
