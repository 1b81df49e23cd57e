#pragma once

#include <QString>
#include <QStringList>

#include "archive/FollowList.h"
#include "cli/Command.h"

namespace kanorive {

// The ids that follow and unfollow are given, in the list's form: a corner in any form ReadCornerRef takes
// becomes SITE/CORNER; a 10-character series id stays as it is. Throws UsageError naming one it cannot
// read, with `usage` when none is given.
void TakeFollowOperands(RecorderOptions& options, const QStringList& operands, const GivenOptions& given,
                        const QString& usage);

// With --followed: the follow list's corners added to --series's (for record) and the series ids of what it
// follows, corners' and series on air alike, to followedSeries (for live watch: the guides give a catch-up
// corner's series id too). Throws UsageError when the list cannot be read.
void TakeFollowed(RecorderOptions& options);

// The follow list at its default place, loaded, its problems told on standard error (with the file and
// line). Throws Error when it cannot be read.
FollowList LoadedFollowList();

}  // namespace kanorive
