#pragma once

namespace kanorive {

// The program: applies the style, builds the main window (which probes the machine) and runs the event loop
// until the window is closed or a quit request is read. Reads no command line; returns 0 on every path but
// SIGTERM, SIGINT and SIGHUP, which end the program as they would have without it, once its recordings have
// stopped. Uses the running QApplication when there is one (tests), else makes its own.
int RunKanorive();

}  // namespace kanorive
