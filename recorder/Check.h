#pragma once

#include "catalogue/Addresses.h"
#include "net/HttpClient.h"

namespace kanorive {

// `kanorive-rec check`: whether the catalogue still has the shape the recorder reads. Fetches the new
// arrivals, the series of the first corner whose ids are usable, the first bytes of its first episode's
// playlist, then that stream as the recorder meets it (its playlists, at most one key and one segment), and
// prints one line per check: "<member>: ok" or what differs. Answers the exit status: 0 when every check
// holds, 1 otherwise.
int CheckCommand(HttpClient& http, const QString& apiHost);

}  // namespace kanorive
