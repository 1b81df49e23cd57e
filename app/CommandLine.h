#pragma once

#include <optional>

#include <QStringList>

namespace kanorive {

// The window's own options, read before any display is opened: --help and --version print to standard output
// and answer the exit status (0); any other command line answers none and the window starts, as it always
// did, without reading it.
std::optional<int> AnswerCommandLine(const QStringList& arguments);

// What --help prints.
QString WindowUsageText();

}  // namespace kanorive
