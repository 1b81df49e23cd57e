#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "playback/VlcPlayer.h"

namespace kanorive {

// The program's playback state: where ffmpeg and ffplay are, the episode started last and the current player.
struct PlaybackState {
    QString FFmpegPath;  // program path without extension; set by start-up probing
    QString FFplayPath;
    QString FFplayArgs = QStringLiteral("-loglevel quiet ");  // blank-separated words put before the URL
    bool FFmpegMissing = true;

    QString CurStreamURL;
    QString CurTitle;
    QStringList FFmpegArgs;  // arguments of the last recording start

    std::unique_ptr<VlcPlayer> Player;

    QString CaFile;  // trusted roots for https inputs of ffmpeg and ffplay; empty: the system's bundle
};

}  // namespace kanorive
