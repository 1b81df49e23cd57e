/*
 * Readies what a recording needs on disk: the output folder, the folders under it, the tools and
 * the cover art. OutputFolders::Prepare checks and makes a job's folder and notes it in sets
 * shared under one mutex, from which RemoveEmptyMade later tidies up. Failures differ in weight:
 * the output folder and tools throw UsageError, Prepare answers a reason for one job, and missing
 * art only brings a warning.
 */
#include "recording/Output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include "core/Translation.h"
#include "playback/Recording.h"
#include "playback/StreamAddress.h"
#include "recording/UsageError.h"

namespace kanorive {
namespace {

// The warning in FetchCoverArt spells this limit out as 8 MiB, so the two change together.
constexpr qint64 kMaxCoverBytes = 8 * 1024 * 1024;

}  // namespace

// The output folder must exist by now: the canonical path of a missing folder is empty, and Under
// then refuses every path. `root_` keeps links as written, for comparing text; `canonicalRoot_`
// has them resolved.
OutputFolders::OutputFolders(const QString& outputDir, QDateTime runStart)
    : root_(QDir::cleanPath(QFileInfo(outputDir).absoluteFilePath())),
      canonicalRoot_(QFileInfo(outputDir).canonicalFilePath()),
      runStart_(std::move(runStart)) {}

QString OutputFolders::Prepare(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    std::lock_guard lock(mutex_);
    if (!Under(folder, root_)) {
        return Text::tr("\"%1\" lies outside the output folder").arg(folder);
    }
    // The deepest folder that exists decides where the rest would be made.
    QString existing = folder;
    // Listed from the outside in: when only /out exists, /out/a/b gives /out/a, then /out/a/b, and
    // `existing` ends as /out.
    QStringList missing;
    while (!QFileInfo::exists(existing) && existing != root_) {
        missing.prepend(existing);
        existing = QFileInfo(existing).absolutePath();
    }
    // Checked before mkpath, or a link on the way could have folders made elsewhere.
    if (!Under(QFileInfo(existing).canonicalFilePath(), canonicalRoot_)) {
        return Text::tr("\"%1\" leads outside the output folder").arg(existing);
    }
    if (!QDir().mkpath(folder)) {
        return Text::tr("cannot make the folder \"%1\"").arg(folder);
    }
    // Noted before the last check, so that folders made for a path it refuses can still be
    // removed.
    for (const QString& made : missing) {
        made_.insert(made);
    }
    if (!Under(QFileInfo(folder).canonicalFilePath(), canonicalRoot_)) {
        return Text::tr("\"%1\" leads outside the output folder").arg(folder);
    }
    // The insert succeeds once for each folder, so only its first job cleans it, and the lock
    // keeps other jobs waiting meanwhile.
    if (cleaned_.insert(folder).second) {
        RemoveStaleRecordings(folder, runStart_);
    }
    return QString();
}

// Meant for after the jobs, as a prepared folder still without a file would go too. rmdir refuses
// a folder that holds anything, so its result needs no check.
void OutputFolders::RemoveEmptyMade() {
    std::lock_guard lock(mutex_);
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        ::rmdir(QFile::encodeName(*it).constData());
    }
}

bool OutputFolders::Under(const QString& path, const QString& root) {
    if (path.isEmpty() || root.isEmpty()) {
        return false;
    }
    // The added slash keeps /out2 from counting as under /out; the root "/" already ends with one.
    return path == root || path.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

bool PrepareOutputFolder(const QString& path) {
    const QFileInfo info(path);
    const bool existed = info.exists();
    if (existed && !info.isDir()) {
        throw UsageError(Text::tr("The output folder \"%1\" is not a folder").arg(path));
    }
    std::error_code failure;
    std::filesystem::create_directories(QFile::encodeName(path).toStdString(), failure);
    if (failure) {
        throw UsageError(Text::tr("Cannot make the output folder \"%1\": %2")
                             .arg(path, QString::fromLocal8Bit(failure.message())));
    }
    // Making files in a folder takes the right to enter it as well as to write.
    if (::access(QFile::encodeName(path).constData(), W_OK | X_OK) != 0) {
        throw UsageError(Text::tr("Cannot write to the output folder \"%1\": %2")
                             .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    return !existed;
}

QString FindTool(const QString& name) {
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) {
        throw UsageError(Text::tr("%1 is not in PATH; install ffmpeg").arg(name));
    }
    return path;
}

QString FetchCoverArt(Catalogue& catalogue, const QString& url, const QString& whose, const QString& dir,
                      int number, ProgressBoard& board) {
    const QString series = PrintableText(whose);
    if (url.isEmpty()) {
        return QString();
    }
    if (!IsPlayableStreamAddress(url)) {
        board.Warn(Text::tr("the cover art address of %1 is not an http or https address; recording "
                            "without art")
                       .arg(series));
        return QString();
    }
    TellFetch(catalogue, url);
    QByteArray image;
    bool tooLarge = false;
    const HttpFailure failure = catalogue.http->Get(url.toStdString(), [&](QByteArrayView chunk, qint64) {
        // The callback cannot end the request, so it drops a chunk that would pass the limit.
        // Memory stays bounded, and the flag refuses the image even if a later, smaller chunk
        // fits.
        if (image.size() + chunk.size() > kMaxCoverBytes) {
            tooLarge = true;
            return;
        }
        image.append(chunk.data(), chunk.size());
    });
    QString extension;
    if (image.startsWith("\xFF\xD8\xFF")) {
        extension = QStringLiteral(".jpg");
    } else if (image.startsWith("\x89PNG\r\n\x1A\n")) {
        extension = QStringLiteral(".png");
    }
    QString problem;
    // A failed or oversized fetch may also lack a known signature, so the cause is reported ahead
    // of the type.
    if (failure) {
        problem = failure.Name();
    } else if (tooLarge) {
        problem = Text::tr("larger than 8 MiB");
    } else if (extension.isEmpty()) {
        problem = Text::tr("not a JPEG or PNG image");
    }
    // The caller gives each cover in `dir` its own number; a repeated one with the same extension
    // overwrites the file.
    const QString path = QDir(dir).filePath(QStringLiteral("cover-%1%2").arg(number).arg(extension));
    QFile file(path);
    if (problem.isEmpty() && !(file.open(QIODevice::WriteOnly) && file.write(image) == image.size())) {
        problem = file.errorString();
    }
    if (!problem.isEmpty()) {
        board.Warn(Text::tr("cover art of %1 not fetched (%2); recording without art").arg(series, problem));
        return QString();
    }
    return path;
}

}  // namespace kanorive
