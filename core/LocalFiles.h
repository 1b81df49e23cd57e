#pragma once

#include <QString>
#include <QStringList>

namespace kanorive {

// The largest local text file read: far beyond any list of keywords or a directory name.
inline constexpr qint64 kMaxLocalFileBytes = 1024 * 1024;

// Keywords from a "keys.txt": strict UTF-8 (a byte-order mark skipped), lines ended by CR LF, LF or CR, empty
// lines kept, no entry for a line break at the very end. Throws when the file cannot be read or is not UTF-8.
// Only a regular file of at most kMaxLocalFileBytes can be read: a FIFO or a device would never end.
QStringList ReadKeywordFile(const QString& path);

// The first line of an "ffmpegdir.txt", used as read. Throws when the file cannot be read, under the same
// rule as ReadKeywordFile. An empty file has no line: the result is then a null string.
QString ReadFirstLine(const QString& path);

// An XDG base folder: the absolute path the environment variable `variable` names (XDG_CONFIG_HOME, say),
// else `underHome` below the home folder (".config").
QString XdgBaseDir(const char* variable, const QString& underHome);

}  // namespace kanorive
