/*
 * Turns a choice in the corner list into a filled episode list. The selected line leads through
 * its reference to a stored corner, whose series address goes into the shared state; the listing
 * step then reads that address, fetches the JSON and walks its episode records. Titles and stream
 * addresses are stored under the episode number that the view also receives with each line, so a
 * line can later be traced back to its entries.
 */
#include "window/EpisodeListing.h"

#include <utility>

#include <QUrl>

#include "catalogue/ContentsId.h"
#include "catalogue/FailureAdvice.h"
#include "catalogue/Fetch.h"
#include "catalogue/MemberNames.h"
#include "core/Errors.h"
#include "core/Translation.h"
#include "json/RecordWalk.h"

namespace kanorive {

void OpenSelectedCorner(CatalogueState& state, HttpClient& http, CatalogueView& view) {
    const int item = view.SelectedCorner();
    if (item < 0 || item >= view.CornerCount()) {
        throw ListIndexError(Text::tr("List index out of bounds (%1)").arg(item));
    }
    // The line's position is not the index into CornerRefs; the view supplies that separately, so
    // it gets its own range check.
    const int ref = view.CornerRefOf(item);
    if (ref < 0 || static_cast<size_t>(ref) >= state.CornerRefs.size()) {
        throw ListIndexError(Text::tr("Corner reference out of bounds (%1)").arg(ref));
    }
    const CornerRef corner = state.CornerRefs[static_cast<size_t>(ref)];

    state.SeriesURL = SeriesUrl(state.ApiHost, corner);
    view.SetSiteIdText(corner.SiteId);
    view.SetCornerSiteIdText(corner.CornerSiteId);
    ListEpisodes(state, http, view);
}

void ListEpisodes(CatalogueState& state, HttpClient& http, CatalogueView& view) {
    if (!FetchCatalogueText(http, state.SeriesURL, state.SeriesJson, [&](const CatalogueFailure& failure) {
            view.ShowMessage(ExplainFailure(failure, state.SeriesURL, Fetched::Series));
        })) {
        return;
    }

    state.JsonIterator = std::make_unique<JsonIterator>(state.SeriesJson);
    // Cleared only after the fetch succeeded, so a failed request leaves the old lines standing.
    view.ClearEpisodes();

    // The line is not reset between episodes: only a programme title replaces it.
    QString line;
    const auto readMember = [&](JsonIterator& it, int episode) {
        const QString key = it.Key();
        if (key == member::kProgramTitle) {
            QString title = it.AsString();
            line = title;
            StoreAt(state.EpisodeTitles, episode, std::move(title));
        } else if (key == member::kOnairDate) {
            // Appends to whatever the line holds: title "A" with dates "1" and "2" gives "A 1",
            // then "A 1 2".
            line = line + u' ' + it.AsString();
            view.AddEpisode(line, episode);
        } else if (key == member::kStreamUrl) {
            StoreAt(state.EpisodeStreamURLs, episode, it.AsString());
        } else if (key == member::kContentsId) {
            // Each contents id overwrites the duration, so the last one read stays.
            state.DurationSec = DurationFromContentsId(it.AsString());
            view.SetRemainingText(QString::number(state.DurationSec));
            view.SetProgressMaximum(state.DurationSec);
        }
    };
    WalkRecords(*state.JsonIterator, QStringLiteral("episodes["), readMember);

    http.Disconnect();
}

}  // namespace kanorive
