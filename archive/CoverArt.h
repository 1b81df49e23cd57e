#pragma once

#include <QString>

namespace kanorive {

// Puts the picture in `imagePath` (JPEG or PNG, told by its first bytes) into the MP4 file at `m4aPath` as
// its cover art, keeping the tags it has. Empty on success, else why not.
QString EmbedCoverArt(const QString& m4aPath, const QString& imagePath);

}  // namespace kanorive
