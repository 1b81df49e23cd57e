#pragma once

#include <string>

#include "catalogue/CatalogueState.h"
#include "catalogue/CatalogueView.h"
#include "catalogue/HttpClient.h"

namespace kanorive {

// A double-click on the corner list: the selected corner's series address and ids, then its listing. Without
// a selection throws ListIndexError and changes nothing.
void OpenSelectedCorner(CatalogueState& state, HttpClient& http, CatalogueView& view);

// The listing of the series at state.SeriesURL: one line per broadcast date, each carrying its episode
// number, the episode tables and the programme's duration. A failed request changes nothing; errors are not
// caught.
void ListEpisodes(CatalogueState& state, HttpClient& http, CatalogueView& view);

// The series address for one corner on the state's API host; the ids go in percent-encoded (UTF-8).
std::string SeriesUrl(const CatalogueState& state, const CornerRef& corner);

}  // namespace kanorive
