#pragma once

#include "net/HttpClient.h"
#include "window/CatalogueState.h"
#include "window/CatalogueView.h"

namespace kanorive {

// The "Search" button: fetches the new arrivals once per run, lists the corners whose title the view's
// keyword matches and shows their number, then closes the connection. Errors are not caught: what was listed
// before one stays listed.
void SearchCorners(CatalogueState& state, HttpClient& http, CatalogueView& view);

}  // namespace kanorive
