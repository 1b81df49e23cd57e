#pragma once

#include <QString>

namespace kanorive {

// The key of one broadcast, "<service>-<area>-<date id>" ("r3-130-2026121400002"), from either id the service
// gives it: a catch-up content id "[radio]vod;<title>;r3,130;2026121400002;<start>_<end>" or a broadcast
// event id "r3-130-2026121400002" (which is its own key). The catch-up and the live recording of one
// broadcast have one key, so the archive can tell that one was made before. Read from the end of a content
// id, so that a title holding ";" and fields added after the date id do no harm; letters are made lower
// case. Empty when the id names no service, area and date id.
QString BroadcastKey(const QString& id);

}  // namespace kanorive
