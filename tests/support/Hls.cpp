/*
 * Runs ffmpeg and ffprobe as child processes, to make short HLS streams for tests and to read
 * media files back. Making a stream and Probe look their tool up in PATH and go through Run, which
 * waits for the program and hands back both of its outputs. ProbeJson starts ffprobe by itself,
 * and LiveHlsArguments only builds a list for its caller to run. A stream that cannot be made is
 * thrown as an error, while a failed Probe is reported in its result.
 */
#include "Hls.h"

#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace kanorive::test {
namespace {

// `err` holds the program's own error output, or QProcess's error text when the program did not
// start or finish in time.
struct Output {
    bool ok = false;
    QByteArray out;
    QByteArray err;
};

Output Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    // With the null device as input, a program that tries to read gets end of file instead of
    // waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    Output output;
    // The error text is taken before the kill, which could replace it. The second wait lets the
    // killed child end before `process` is destroyed.
    if (!process.waitForStarted(30000) || !process.waitForFinished(120000)) {
        output.err = process.errorString().toUtf8();
        process.kill();
        process.waitForFinished();
        return output;
    }
    output.out = process.readAllStandardOutput();
    output.err = process.readAllStandardError();
    // The exit code means something only after a normal exit, so a crash has to be ruled out as
    // well.
    output.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return output;
}

}  // namespace

QString FindProgram(const QString& name) {
    return QStandardPaths::findExecutable(name);
}

HlsStream MakeHlsAudio(const QString& dir, double seconds, double segmentSeconds, int kilobitsPerSecond) {
    QDir().mkpath(dir);
    const QString playlistPath = QDir(dir).filePath(QStringLiteral("index.m3u8"));
    HlsStream stream;
    stream.seconds = seconds;
    const QString ffmpeg = FindProgram(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        throw std::runtime_error("ffmpeg is not in PATH");
    }
    // `-y` lets a second call write over the files of an earlier one in the same directory. The
    // VOD type keeps every segment in the playlist, so reading it back below finds them all.
    const Output output =
        Run(ffmpeg, {QStringLiteral("-hide_banner"),
                     QStringLiteral("-nostdin"),
                     QStringLiteral("-y"),
                     QStringLiteral("-loglevel"),
                     QStringLiteral("error"),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds),
                     QStringLiteral("-c:a"),
                     QStringLiteral("aac"),
                     QStringLiteral("-b:a"),
                     QStringLiteral("%1k").arg(kilobitsPerSecond),
                     QStringLiteral("-f"),
                     QStringLiteral("hls"),
                     QStringLiteral("-hls_time"),
                     QString::number(segmentSeconds),
                     QStringLiteral("-hls_playlist_type"),
                     QStringLiteral("vod"),
                     QStringLiteral("-hls_segment_type"),
                     QStringLiteral("mpegts"),
                     QStringLiteral("-hls_segment_filename"),
                     QDir(dir).filePath(QStringLiteral("segment%03d.ts")),
                     playlistPath});
    if (!output.ok) {
        throw std::runtime_error("ffmpeg could not make the HLS stream: " + output.err.toStdString());
    }
    QFile playlist(playlistPath);
    if (!playlist.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("the HLS playlist was not written");
    }
    // Lines starting with '#' are tags and the others name segments.
    // "#EXTINF:1.0,\nsegment000.ts\n" splits into a tag, a name and an empty piece, and only the
    // name is kept.
    for (const QByteArray& line : playlist.readAll().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith('#')) {
            stream.segments << QString::fromUtf8(trimmed);
        }
    }
    return stream;
}

// The directory is deleted together with the returned object, so the caller must hold on to it
// while a player fetches from it. If the second stream fails, the exception removes the first one
// too.
std::unique_ptr<QTemporaryDir> MakeTwoHlsStreams() {
    auto dir = std::make_unique<QTemporaryDir>();
    for (const char* name : {"a", "b"}) {
        MakeHlsAudio(QDir(dir->path()).filePath(QString::fromLatin1(name)), 3.0, 1.0);
    }
    return dir;
}

// Does not throw for a missing ffprobe or an unreadable file: `ok` stays false and `errorText`
// says why. A file without audio still gives `ok`, with an empty `codec`.
ProbeResult Probe(const QString& file) {
    ProbeResult result;
    const QString ffprobe = FindProgram(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty()) {
        result.errorText = QStringLiteral("ffprobe is not in PATH");
        return result;
    }
    const Output output =
        Run(ffprobe,
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
             QStringLiteral("json"), QStringLiteral("-show_format"), QStringLiteral("-show_streams"), file});
    if (!output.ok) {
        result.errorText = QString::fromUtf8(output.err);
        return result;
    }
    const QJsonObject root = QJsonDocument::fromJson(output.out).object();
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    result.durationSeconds = format.value(QStringLiteral("duration")).toString().toDouble();
    result.title = format.value(QStringLiteral("tags")).toObject().value(QStringLiteral("title")).toString();
    for (const QJsonValue& stream : root.value(QStringLiteral("streams")).toArray()) {
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == QStringLiteral("audio")) {
            result.codec = stream.toObject().value(QStringLiteral("codec_name")).toString();
            break;
        }
    }
    result.ok = true;
    return result;
}

// Failure shows only as an empty object, since output that is not valid JSON parses to that.
QJsonObject ProbeJson(const QString& file) {
    QProcess ffprobe;
    ffprobe.start(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
         QStringLiteral("json"), QStringLiteral("-show_format"), QStringLiteral("-show_streams"), file});
    ffprobe.waitForFinished(30000);
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

// `-re` paces the tone at its own speed; without it ffmpeg would write the whole stream at once.
// Six segments of 1 second leave a player a window of about 6 seconds, and `delete_segments`
// removes files that have dropped out of it.
QStringList LiveHlsArguments(const QString& playlistPath, int seconds) {
    return {QStringLiteral("-v"),
            QStringLiteral("error"),
            QStringLiteral("-re"),
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("sine=frequency=330:sample_rate=48000:duration=%1").arg(seconds),
            QStringLiteral("-c:a"),
            QStringLiteral("aac"),
            QStringLiteral("-b:a"),
            QStringLiteral("48k"),
            QStringLiteral("-f"),
            QStringLiteral("hls"),
            QStringLiteral("-hls_time"),
            QStringLiteral("1"),
            QStringLiteral("-hls_list_size"),
            QStringLiteral("6"),
            QStringLiteral("-hls_flags"),
            QStringLiteral("delete_segments"),
            playlistPath};
}

}  // namespace kanorive::test
