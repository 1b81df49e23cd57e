#pragma once

#include <map>
#include <vector>

#include <QStringList>

#include "catalogue/KeywordMatch.h"
#include "catalogue/Live.h"
#include "recording/RunOptions.h"
#include "recording/Service.h"

namespace kanorive {

inline constexpr char kDefaultLiveArea[] = "tokyo";

// The service's live radio configuration; throws Error when it cannot be fetched or read.
LiveConfig FetchLiveConfig(Catalogue& catalogue, int retries);

// The area the user asked for, by --area, the setting, or the default; throws UsageError naming the areas
// there are when the configuration has no such area.
const LiveArea& ChosenArea(const LiveConfig& config, const RunOptions& options,
                           const MachineSettings& settings);

// The now-on-air guide of the area; without one (told on standard error) nothing is known to be on air.
std::map<QString, StationNow> FetchNowOnAir(Catalogue& catalogue, const LiveConfig& config,
                                            const LiveArea& area, int retries);

// The programmes of `station` on each of `dates` (YYYY-MM-DD, Japan's), by the day guides, in order of their
// start. Where a day's guide cannot be had or read (told on standard error), what `onAir` (the station's part
// of the now-on-air guide, which the caller has already fetched) has on now and next stands in.
std::vector<LiveEvent> StationProgrammes(Catalogue& catalogue, const LiveConfig& config, const LiveArea& area,
                                         const LiveStation& station, const QStringList& dates, int retries,
                                         const StationNow& onAir);

// Whether the pattern matches the programme's name or its series name; `matcher` keeps it compiled.
bool ProgrammeMatches(const LiveEvent& event, KeywordMatcher& matcher, const QString& pattern);

// "20:05-20:55 name".
QString SlotText(const LiveEvent& event);

}  // namespace kanorive
