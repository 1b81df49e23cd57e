#pragma once

#include <QString>

namespace kanorive {

// The secret that every address carries when the library is served beyond loopback: 32 hex digits from the
// system's random source, made once and kept in `folder`/serve-token, readable by its owner only. Throws
// Error when it can be neither read nor made.
QString LoadOrMakeToken(const QString& folder);

}  // namespace kanorive
