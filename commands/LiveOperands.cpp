/*
 * Turns the operands of a live action, together with options already parsed, into settings a
 * command can run on, and refuses combinations that do not go together. The operand count is
 * checked before the timing, recording and output rules, so the station can later be read from the
 * first operand without another check. Listing and playing end there, while recording and watching
 * go on to settle the name template and the archive path. Options are changed in place between the
 * checks, so a refusal can leave some of them set.
 */
#include "commands/LiveOperands.h"

#include "archive/Archive.h"
#include "core/Translation.h"
#include "recording/NameTemplate.h"
#include "recording/UsageError.h"

namespace kanorive {

const char* const kLiveUsage = QT_TRANSLATE_NOOP(
    "Kanorive",
    "Usage: kanorive-rec live [--area AREA] [--json]\n"
    "       kanorive-rec live play STATION [--area AREA]\n"
    "       kanorive-rec live record STATION [--area AREA] (--for DURATION | --until-end | --programme "
    "REGEX)\n"
    "                        [-o DIR] [--name TEMPLATE] [--archive FILE | --no-archive]\n"
    "       kanorive-rec live watch [REGEX...] [--keywords-file FILE] [--area AREA] [-o DIR]\n"
    "                        [--name TEMPLATE] [--archive FILE | --no-archive]");

namespace {

// Whether the action has the operands it takes: a station to play or record, none to list.
bool CountFits(LiveAction action, const QStringList& operands) {
    switch (action) {
        case LiveAction::List:
            return operands.isEmpty();
        case LiveAction::Play:
        case LiveAction::Record:
            return operands.size() == 1;
        case LiveAction::Watch:
            return true;
    }
    // Reached only with a value outside the enumerators; no operands fit it.
    return false;
}

}  // namespace

void TakeLiveOperands(RecorderOptions& options, LiveAction action, const QStringList& operands,
                      bool recordOnly) {
    if (!CountFits(action, operands)) {
        throw UsageError(Text::tr(kLiveUsage));
    }
    // A forSeconds of 600 together with --until-end counts 2, which record refuses: it needs
    // exactly one way to end, the other actions none.
    const int timings =
        int(options.forSeconds > 0) + int(options.untilEnd) + int(!options.programme.isEmpty());
    const bool records = action == LiveAction::Record || action == LiveAction::Watch;
    const bool fits = (action == LiveAction::Record ? timings == 1 : timings == 0) &&
                      (records || !recordOnly) && (action == LiveAction::List || !options.json) &&
                      !options.dryRun;
    if (!fits) {
        throw UsageError(Text::tr(kLiveUsage));
    }
    if (action == LiveAction::Play || action == LiveAction::Record) {
        options.station = operands[0];
    }
    if (action == LiveAction::Watch) {
        options.patterns = operands;
        if (options.patterns.isEmpty() && options.keywordsFile.isEmpty() && !options.followed) {
            throw UsageError(
                Text::tr("live watch needs something to record: a REGEX, --keywords-file or --followed"));
        }
    }
    if (!records) {
        return;
    }
    // The comparison is by text, so typing the general default for --name gives the live default
    // too.
    if (options.nameTemplate == QString::fromUtf8(kDefaultNameTemplate)) {
        options.nameTemplate = QString::fromUtf8(kDefaultLiveNameTemplate);
    }
    CheckNameTemplate(options.nameTemplate);
    if (!options.archivePath.isEmpty() && options.noArchive) {
        throw UsageError(Text::tr("--archive and --no-archive exclude each other"));
    }
    // From here on an empty path goes with --no-archive.
    if (options.archivePath.isEmpty() && !options.noArchive) {
        options.archivePath = DefaultArchivePath();
    }
}

}  // namespace kanorive
