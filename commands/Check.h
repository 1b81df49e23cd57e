#pragma once

#include "catalogue/Addresses.h"
#include "net/HttpClient.h"
#include "recording/Service.h"

namespace kanorive {

// `kanorive-rec check`: whether the catalogue still has the shape the recorder reads. Fetches the new
// arrivals, the series of the first corner whose ids are usable, the first bytes of its first episode's
// playlist, then that stream as the recorder meets it (its playlists, at most one key and one segment), and
// prints one line per check: "<member>: ok" or what differs. Answers the exit status: 0 when every check
// holds, 1 otherwise.
int CheckCommand(HttpClient& http, const QString& apiHost);

// The series search lines of `check`, each beginning "series ": the search for a fixed keyword, the genres
// and today's corners, each fetched once, with how many records it holds and which of the members the
// recorder reads they hold, or which no record holds. Answers 0 when every line is ok, 1 otherwise.
int CheckSeriesSearches(HttpClient& http, const QString& apiHost);

// The live radio lines of `check`, each beginning "live ": the configuration (areas, the area's stations),
// the area's now-on-air guide (its shape, what is on air) and today's day guide of R1. Answers 0 when every
// line is ok, 1 otherwise.
int CheckLiveGuides(Catalogue& catalogue);

}  // namespace kanorive
