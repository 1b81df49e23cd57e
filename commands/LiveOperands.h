#pragma once

#include <QStringList>

#include "cli/Command.h"

namespace kanorive {

// What `live` and its actions say when they are given what they do not take.
extern const char* const kLiveUsage;

// `live` lists; `live play STATION` plays; `live record STATION` records for a time, to the present
// programme's end or the next matching programme; `live watch` records what matches as it airs. Takes the
// operands after the action; throws UsageError.
void TakeLiveOperands(RecorderOptions& options, LiveAction action, const QStringList& operands,
                      bool recordOnly);

}  // namespace kanorive
