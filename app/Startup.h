#pragma once

#include <QString>
#include <QStringList>

#include "core/LocalFiles.h"

namespace kanorive {

// The text shown when VLC is not installed; the program then quits.
QString VlcRequiredMessage();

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
