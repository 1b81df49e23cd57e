#pragma once

#include <QString>
#include <QStringList>

namespace kanorive {

// The text shown when VLC is not installed; the program then quits.
QString VlcRequiredMessage();

// Keywords from a "keys.txt": strict UTF-8 (a byte-order mark skipped), lines ended by CR LF, LF or CR, empty
// lines kept, no entry for a line break at the very end. Throws when the file cannot be read or is not UTF-8.
QStringList ReadKeywordFile(const QString& path);

// The first line of an "ffmpegdir.txt", used as read. Throws when the file cannot be read. An empty file has
// no line: the result is then a null string.
QString ReadFirstLine(const QString& path);

struct FFmpegProbe {
    bool missing = true;
    QString ffmpegPath;
    QString ffplayPath;
};

// Where ffmpeg and ffplay are: the default directory (that of the ffmpeg on PATH) when it holds ffmpeg; else
// the directory named by the first line of dirFile when it holds ffmpeg; else missing, with the default paths
// kept. dirFile is opened only when the default place has no ffmpeg.
FFmpegProbe ProbeFFmpeg(const QString& defaultDir, const QString& dirFile);

// The directory of the ffmpeg that PATH finds, or an empty string.
QString DefaultFFmpegDir();

// True for an existing file, links followed; false for a missing name or a directory.
bool FileExists(const QString& path);

}  // namespace kanorive
