#pragma once

#include <QString>

namespace kanorive {

// `name` made safe as one file name in a directory, with `extension` (".m4a") added. Path separators,
// control characters and bidirectional controls become "_", a name that would begin with "-" or "." gets a
// "_" in front, an empty one is "_", and a long one is cut, never inside a character, so that the whole name
// fits a file system's limit of 255 bytes.
QString SafeFileName(const QString& name, const QString& extension = {});

}  // namespace kanorive
