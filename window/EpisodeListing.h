#pragma once

#include <string>

#include "net/HttpClient.h"
#include "window/CatalogueState.h"
#include "window/CatalogueView.h"

namespace kanorive {

// A double-click on the corner list: the selected corner's series address and ids, then its listing. Without
// a selection throws ListIndexError and changes nothing.
void OpenSelectedCorner(CatalogueState& state, HttpClient& http, CatalogueView& view);

// The listing of the series at state.SeriesURL: one line per broadcast date, each carrying its episode
// number, the episode tables and the programme's duration. A failed request changes nothing; errors are not
// caught.
void ListEpisodes(CatalogueState& state, HttpClient& http, CatalogueView& view);

}  // namespace kanorive
