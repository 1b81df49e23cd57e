#pragma once

#include <memory>

#include <QJsonObject>
#include <QString>
#include <QStringList>

class QTemporaryDir;

namespace kanorive::test {

// A short HLS audio stream made by ffmpeg from a sine tone: AAC in MPEG-TS segments and a finished (VOD)
// playlist "index.m3u8" with relative segment names, ready for a server to serve from the directory it was
// written to.
struct HlsStream {
    QStringList segments;  // file names of the segments, in order
    double seconds = 0;    // the duration asked for
};

// Writes the stream into `dir` (made if needed), AAC at `kilobitsPerSecond`. Throws std::runtime_error with
// ffmpeg's output when it fails.
HlsStream MakeHlsAudio(const QString& dir, double seconds = 3.0, double segmentSeconds = 1.0,
                       int kilobitsPerSecond = 64);

// ffmpeg's arguments for a live stream made in real time from a sine tone: AAC in 1-second segments, a
// sliding playlist of six at `playlistPath` without an end, for `seconds`.
QStringList LiveHlsArguments(const QString& playlistPath, int seconds);

// A temporary directory holding two 3-second streams, "a/index.m3u8" and "b/index.m3u8", for players to
// fetch.
std::unique_ptr<QTemporaryDir> MakeTwoHlsStreams();

// The path of a program found in PATH, or empty.
QString FindProgram(const QString& name);

struct ProbeResult {
    bool ok = false;
    double durationSeconds = 0;
    QString title;
    QString codec;  // of the first audio stream
    QString errorText;
};

// Reads a media file's duration, title tag and audio codec with ffprobe.
ProbeResult Probe(const QString& file);

// ffprobe's whole view of a file: format (with its tags) and streams.
QJsonObject ProbeJson(const QString& file);

}  // namespace kanorive::test
