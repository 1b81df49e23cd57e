#pragma once

#include <QString>
#include <QStringList>

#include "cli/CommandLine.h"
#include "recording/Service.h"

namespace kanorive {

// What the command line needs of the operands' check: whether an option that only record and live recording
// take was given, and how many options were given at all.
struct GivenOptions {
    bool recordOnly = false;
    int count = 0;
};

// One command of kanorive-rec, as its own file defines it: its name, the options it takes, its usage lines,
// how it takes its operands, and its run. Adding a command adds its file and its line in AllCommands().
struct Command {
    QString name;    // the first word: "live"
    QString action;  // the word after the name ("play"), or empty for the command itself
    // The options it takes, as the bash completion offers them and the man pages' synopses list them.
    QStringList options;
    QString usage;  // its lines of --help's usage, as typed: never translated
    // Takes the operands (the words after the name and action) into `options` and checks that the command
    // was given what it takes; throws UsageError saying what is wrong.
    void (*take)(RecorderOptions& options, const QStringList& operands, const GivenOptions& given) = nullptr;
    // Runs the command; answers the program's exit status and throws UsageError for a usage or settings
    // error. `run` reaches the catalogue; `runAlone` needs none, nor the machine's settings.
    int (*run)(const RecorderOptions& options, Catalogue& catalogue) = nullptr;
    int (*runAlone)(const RecorderOptions& options) = nullptr;
    bool readsConfig = false;  // the configuration file's options come before those of the command line
};

}  // namespace kanorive
