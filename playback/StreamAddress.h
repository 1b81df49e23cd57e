#pragma once

#include <QString>

namespace kanorive {

// Whether a stream address from the catalogue may be given to VLC, ffmpeg or ffplay: only an absolute
// http:// or https:// address with a host. Anything else would let the catalogue pick what the players read
// or open (local files, listening sockets, their own command schemes).
bool IsPlayableStreamAddress(const QString& url);

// The one message shown instead of starting an episode whose address is not playable or missing.
QString NoPlayableStreamMessage(const QString& title);

}  // namespace kanorive
