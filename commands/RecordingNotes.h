#pragma once

#include <vector>

#include <QString>

#include "recording/Service.h"

namespace kanorive {

// A catch-up recording just made: its content id and its file.
struct MadeRecording {
    QString contentsId;
    QString path;
};

// Writes each recording's programme notes (the cast, the music list, the genre) into its tags, from the
// programme's detail of its broadcast, fetched once a recording. The notes are optional: a broadcast the
// service has no detail for (400, 404) keeps its tags as they are, and a configuration that cannot be had is
// told with `verbose` only; any other failure is told to `warn` and fails nothing.
void WriteNotesOfRecordings(const std::vector<MadeRecording>& made, Catalogue& catalogue, bool verbose,
                            const WarnFn& warn);

}  // namespace kanorive
