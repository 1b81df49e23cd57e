#pragma once

#include <QStringList>

#include "cli/CommandLine.h"

namespace kanorive {

// The whole of kanorive-rec with `commands`: the arguments after the program's name in, the exit status out
// (0 all done, 1 some failed, 2 usage or settings, 128 + the signal when stopped by SIGINT or SIGTERM). Reads
// the settings from the environment and prints to the standard output and error.
int RunRecorder(const QStringList& arguments, const CommandTable& commands);

}  // namespace kanorive
