/*
 * Supplies the notice about VLC and finds ffmpeg. DefaultFFmpegDir gives the directory to try
 * first, and ProbeFFmpeg takes it together with the name of a text file to fall back on. Only
 * ffmpeg is looked for on disk: the ffplay path is merely set beside it.
 */
#include "app/Startup.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace kanorive {

QString VlcRequiredMessage() {
    return QStringLiteral(
        "このプログラムはVLCPlayer 64bit版がインストールされていることが動作のために必要です。"
        "インストール後に起動してください");
}

bool FileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

QString DefaultFFmpegDir() {
    const QString found = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    // Links are not resolved: /usr/bin/ffmpeg gives /usr/bin even when it links elsewhere, so
    // ffplay is expected beside the link.
    return found.isEmpty() ? QString() : QFileInfo(found).absolutePath();
}

FFmpegProbe ProbeFFmpeg(const QString& defaultDir, const QString& dirFile) {
    FFmpegProbe probe;
    // Without a default directory the bare program names remain, and missing stays true unless
    // dirFile leads to an ffmpeg.
    probe.ffmpegPath =
        defaultDir.isEmpty() ? QStringLiteral("ffmpeg") : defaultDir + QStringLiteral("/ffmpeg");
    probe.ffplayPath =
        defaultDir.isEmpty() ? QStringLiteral("ffplay") : defaultDir + QStringLiteral("/ffplay");
    if (!defaultDir.isEmpty() && FileExists(probe.ffmpegPath)) {
        probe.missing = false;
        return probe;
    }
    if (!FileExists(dirFile)) {
        return probe;
    }
    const QString dir = ReadFirstLine(dirFile);
    // An empty file names no directory at all; like any other unusable line, it means no ffmpeg.
    if (dir.isNull() || !FileExists(dir + QStringLiteral("/ffmpeg"))) {
        return probe;
    }
    probe.missing = false;
    probe.ffmpegPath = dir + QStringLiteral("/ffmpeg");
    probe.ffplayPath = dir + QStringLiteral("/ffplay");
    return probe;
}

}  // namespace kanorive
