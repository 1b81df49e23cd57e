#pragma once

#include "catalogue/CatalogueState.h"
#include "catalogue/CatalogueView.h"
#include "catalogue/HttpClient.h"

namespace kanorive {

// The "Search" button: fetches the new arrivals once per run, lists the corners whose title the view's
// keyword matches and shows their number, then closes the connection. Errors are not caught: what was listed
// before one stays listed.
void SearchCorners(CatalogueState& state, HttpClient& http, CatalogueView& view);

// The new-arrivals address on the state's API host.
std::string NewArrivalsUrl(const CatalogueState& state);

}  // namespace kanorive
