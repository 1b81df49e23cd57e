#pragma once

#include <map>

#include "catalogue/Live.h"
#include "recorder/CommandLine.h"
#include "recorder/Service.h"

namespace kanorive {

inline constexpr char kDefaultLiveArea[] = "tokyo";

// The service's live radio configuration; throws Error when it cannot be fetched or read.
LiveConfig FetchLiveConfig(Catalogue& catalogue, int retries);

// The area the user asked for, by --area, the setting, or the default; throws UsageError naming the areas
// there are when the configuration has no such area.
const LiveArea& ChosenArea(const LiveConfig& config, const RecorderOptions& options,
                           const MachineSettings& settings);

// The now-on-air guide of the area; without one (told on standard error) nothing is known to be on air.
std::map<QString, StationNow> FetchNowOnAir(Catalogue& catalogue, const LiveConfig& config,
                                            const LiveArea& area, int retries);

}  // namespace kanorive
