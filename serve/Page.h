#pragma once

#include <QByteArray>
#include <QString>

#include "serve/Library.h"

namespace kanorive {

// The library's page: every recording by series, newest first, the study player, and the feeds with their
// QR codes. Its own addresses are relative; `base` (ending in "/") gives the feeds' full addresses.
QByteArray BuildPage(const LibrarySnapshot& library, const QString& base);

}  // namespace kanorive
