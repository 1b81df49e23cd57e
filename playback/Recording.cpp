#include "playback/Recording.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "core/Translation.h"
#include "playback/Commands.h"
#include "playback/StreamAddress.h"

namespace kanorive {
namespace {

// Below this much free space, a recording that failed is taken to have filled the disk.
constexpr quint64 kLowSpaceBytes = 1024 * 1024;

const QRegularExpression& TemporaryNamePattern() {
    static const QRegularExpression kPattern(QStringLiteral("^\\.kanorive-[0-9a-f]{16}\\.(m4a|ts)$"));
    return kPattern;
}

// An argument is a C string: a U+0000 would end the tag there. The replacement character keeps the rest and
// shows that something was there. A value too long for one argument is cut, never inside a character.
QString TagArgument(QString text) {
    if (text.size() > kMaxTagLength) {
        qsizetype length = kMaxTagLength;
        if (text.at(length - 1).isHighSurrogate()) {
            --length;
        }
        text.truncate(length);
    }
    return text.replace(QChar(u'\0'), QChar(0xfffd));
}

bool LowOnSpace(const QString& folder) {
    struct statvfs space {};
    return ::statvfs(QFile::encodeName(folder).constData(), &space) == 0 &&
           quint64(space.f_bavail) * space.f_frsize < kLowSpaceBytes;
}

QString DescribeFailure(const LaunchResult& launch) {
    if (!launch.started) {
        return Text::tr("ffmpeg could not be started");
    }
    if (launch.signal != 0) {
        return Text::tr("ffmpeg was ended by signal %1").arg(launch.signal);
    }
    return Text::tr("ffmpeg ended with exit status %1").arg(launch.exitStatus);
}

}  // namespace

TemporaryFile::TemporaryFile(const QString& dir, QStringView extension) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate =
            QDir(dir).filePath(QStringLiteral(".kanorive-%1%2")
                                   .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
                                   .arg(extension));
        const int fd =
            ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            path = candidate;
            return;
        }
        error = errno;
        if (error != EEXIST) {
            return;
        }
    }
}

TemporaryFile::~TemporaryFile() {
    if (!path.isEmpty() && !kept) {
        QFile::remove(path);
    }
}

QString NoTemporaryFileMessage(const QString& folder, int error) {
    return Text::tr("cannot make a file in \"%1\": %2").arg(folder, qt_error_string(error));
}

void RemoveStaleRecordings(const QString& folder, const QDateTime& before) {
    const QDir dir(folder);
    for (const QFileInfo& file :
         dir.entryInfoList({QStringLiteral(".kanorive-*.m4a"), QStringLiteral(".kanorive-*.ts")},
                           QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (TemporaryNamePattern().match(file.fileName()).hasMatch() && file.lastModified() < before) {
            QFile::remove(file.absoluteFilePath());
        }
    }
}

QString IncompleteMp4Failure(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Text::tr("the recording cannot be read: %1").arg(file.errorString());
    }
    const qint64 fileSize = file.size();
    qint64 at = 0;
    bool index = false;
    while (at < fileSize) {
        if (!file.seek(at)) {
            return Text::tr("the recording cannot be read: %1").arg(file.errorString());
        }
        const QByteArray header = file.read(16);
        if (header.size() < 8) {
            return Text::tr("the recording is cut short");
        }
        const auto byte = [&header](int i) { return static_cast<quint64>(static_cast<uchar>(header.at(i))); };
        quint64 size = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        const QByteArray type = header.mid(4, 4);
        if (size == 1) {
            if (header.size() < 16) {
                return Text::tr("the recording is cut short");
            }
            size = 0;
            for (int i = 8; i < 16; ++i) {
                size = size << 8 | byte(i);
            }
        } else if (size == 0) {
            size = static_cast<quint64>(fileSize - at);  // a box that runs to the end
        }
        if (size < 8 || size > static_cast<quint64>(fileSize - at)) {
            return Text::tr("the recording is cut short");
        }
        index = index || type == "moov";
        at += static_cast<qint64>(size);
    }
    return index ? QString() : Text::tr("the recording has no index");
}

Failure FailureOnDisk(const QString& folder, Failure failure) {
    return LowOnSpace(folder) ? Failure::Lasting(Text::tr("no space left on %1").arg(folder)) : failure;
}

QStringList RecordingArguments(const RecordingRequest& request, const QString& outputPath) {
    const QString& fetchedPath = request.fetchedPath;
    QStringList arguments{QStringLiteral("-y")};
    if (fetchedPath.isEmpty()) {
        arguments << QStringLiteral("-http_seekable") << QStringLiteral("0");
        if (request.bounds) {
            // A catch-up playlist without its end is read as it stands, from its first segment, instead of
            // being waited on to grow: ffmpeg ends at the first reload that brings nothing new.
            arguments << QStringLiteral("-live_start_index") << QStringLiteral("0")
                      << QStringLiteral("-m3u8_hold_counters") << QStringLiteral("2");
        }
        arguments << StreamInputOptions(request.url, request.caFile);
    } else {
        // Our own file, read as the fetcher says it wrote it: nothing from the stream picks the demuxer.
        arguments << QStringLiteral("-protocol_whitelist") << QStringLiteral("file") << QStringLiteral("-f")
                  << (request.fetchedAdts ? QStringLiteral("aac") : QStringLiteral("mpegts"));
    }
    // One input only: with a second one ffmpeg 5.1 reads every input through a queue of a few packets and
    // sleeps whenever one is empty, and one AAC frame is one packet, so a stream comes at a fixed pace far
    // below what the network or the disk allows. Cover art is put in afterwards (`finish`).
    arguments << QStringLiteral("-i")
              << (fetchedPath.isEmpty() ? request.url : QFileInfo(fetchedPath).absoluteFilePath());
    // Not -xerror: ffmpeg 5.1 then also stops at the repeated first timestamp its HLS reader gives. A failed
    // index write is found by IncompleteMp4Failure instead.
    arguments << QStringLiteral("-loglevel")
              << (request.showWarnings ? QStringLiteral("warning") : QStringLiteral("quiet"));
    arguments << QStringLiteral("-vn") << QStringLiteral("-bsf:a") << QStringLiteral("aac_adtstoasc")
              << QStringLiteral("-acodec") << QStringLiteral("copy");
    for (const QString& pair : request.metadata) {
        arguments << QStringLiteral("-metadata") << TagArgument(pair);
    }
    if (request.bounds) {
        // A second beyond the bound, so that a stream that runs past it is told from one that ends there.
        arguments << QStringLiteral("-t") << QString::number(request.bounds->maxSeconds + 1, 'f', 3);
    }
    arguments << request.extraArguments;
    // An absolute path is never read as an option or a protocol.
    arguments << QFileInfo(outputPath).absoluteFilePath();
    return arguments;
}

namespace {

// Why the file ffmpeg wrote is not to be kept, or none: ffmpeg failed, `finish` failed, or the file is not
// a whole MP4 file. A failure of ffmpeg's that left room on the disk may pass.
Failure CheckWritten(const RecordingRequest& request, const QString& temporaryPath, const QString& folder,
                     const LaunchResult& launch) {
    QString failure;
    if (launch.succeeded) {
        if (request.finish) {
            failure = request.finish(temporaryPath);
        }
        if (failure.isEmpty()) {
            failure = IncompleteMp4Failure(temporaryPath);
        }
    } else {
        failure = DescribeFailure(launch);
    }
    if (failure.isEmpty()) {
        return {};
    }
    // Told while the unfinished file still takes its room.
    return launch.started ? FailureOnDisk(folder, Failure::Passing(failure)) : Failure::Lasting(failure);
}

// ffmpeg run into `temporaryPath`, within the request's bounds when it has them; false, with the outcome
// filled in, when it was ended for passing one.
bool RunBounded(const RecordingRequest& request, const QString& temporaryPath, RecordingOutcome& outcome) {
    const QStringList arguments = RecordingArguments(request, temporaryPath);
    if (!request.bounds) {
        outcome.launch = RunHiddenAndWait(request.ffmpegPath, arguments, request.hooks);
        return true;
    }
    const RecordingBounds& bounds = *request.bounds;
    LaunchHooks hooks = request.hooks;
    hooks.endWhen = [&bounds, &temporaryPath]() -> EndRequest {
        if (bounds.PastDeadline()) {
            return {EndRequest::Action::End, DidNotEndInTimeMessage()};
        }
        if (bounds.PastSize(QFileInfo(temporaryPath).size())) {
            return {EndRequest::Action::End, RunsPastProgrammeMessage()};
        }
        return {};
    };
    outcome.launch = RunHiddenAndWait(request.ffmpegPath, arguments, hooks);
    outcome.failure = Failure::Lasting(outcome.launch.endedBy.reason);
    return !outcome.failure;
}

}  // namespace

RecordingOutcome RecordStream(const RecordingRequest& request) {
    RecordingOutcome outcome;
    if (!IsPlayableStreamAddress(request.url)) {
        outcome.refused = true;
        outcome.failure = Failure::Lasting(Text::tr("no playable stream address"));
        return outcome;
    }
    const QFileInfo target(request.targetPath);
    const QString folder = target.absolutePath();
    TemporaryFile temporary(folder);
    if (temporary.path.isEmpty()) {
        outcome.refused = true;
        outcome.failure = Failure::Lasting(NoTemporaryFileMessage(folder, temporary.error));
        return outcome;
    }
    // The stream may have been fetched up to the deadline.
    if (request.bounds && request.bounds->PastDeadline()) {
        outcome.failure = Failure::Lasting(DidNotEndInTimeMessage());
        return outcome;
    }
    if (!RunBounded(request, temporary.path, outcome)) {
        return outcome;
    }
    outcome.failure = CheckWritten(request, temporary.path, folder, outcome.launch);
    if (!outcome.failure && request.verify) {
        outcome.failure = Failure::Lasting(request.verify(temporary.path));
    }
    if (outcome.failure) {
        return outcome;
    }
    // rename(2) replaces whatever the target name is, a symbolic link included, in one step.
    const QByteArray from = QFile::encodeName(temporary.path);
    const QByteArray to = QFile::encodeName(target.absoluteFilePath());
    if (::rename(from.constData(), to.constData()) != 0) {
        outcome.failure = Failure::Lasting(Text::tr("cannot rename the recording to \"%1\": %2")
                                               .arg(target.absoluteFilePath(), qt_error_string(errno)));
        return outcome;
    }
    temporary.kept = true;
    outcome.kept = true;
    outcome.path = target.absoluteFilePath();
    return outcome;
}

}  // namespace kanorive
