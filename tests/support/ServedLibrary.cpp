/*
 * Builds a library of tagged recordings with ffmpeg, lists them in an archive file and has the
 * recorder program serve them from a child process. The constructor prepares the files, Serve
 * starts the program and picks the page address out of its standard output, and Curl sends
 * requests to such an address from a process of its own. All files live under one temporary
 * folder, so the program is stopped before that folder is removed.
 */
#include "support/ServedLibrary.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace kanorive::test {

bool MakeRecording(const QString& path, const LibraryRecording& recording) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QStringList arguments{
        QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
        QStringLiteral("error"),    QStringLiteral("-y"),
        QStringLiteral("-f"),       QStringLiteral("lavfi"),
        QStringLiteral("-i"),       QStringLiteral("sine=frequency=440:duration=%1").arg(recording.seconds)};
    // The cover is the second input, hence 1:v. Any -map turns off ffmpeg's automatic stream
    // choice, so the audio must be mapped too or it would be missing. attached_pic marks the
    // picture as cover art instead of a video track.
    if (recording.art) {
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("color=c=0x336699:s=96x96:d=1") << QStringLiteral("-map")
                  << QStringLiteral("0:a") << QStringLiteral("-map") << QStringLiteral("1:v")
                  << QStringLiteral("-frames:v") << QStringLiteral("1") << QStringLiteral("-c:v")
                  << QStringLiteral("mjpeg") << QStringLiteral("-disposition:v")
                  << QStringLiteral("attached_pic");
    }
    arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
              << QStringLiteral("32k") << QStringLiteral("-metadata") << u"title=" + recording.title
              << QStringLiteral("-metadata") << u"album=" + recording.series << QStringLiteral("-metadata")
              << QStringLiteral("artist=NHK R2") << QStringLiteral("-metadata") << u"date=" + recording.date;
    if (!recording.subTitle.isEmpty()) {
        arguments << QStringLiteral("-metadata") << u"comment=" + recording.subTitle;
    }
    // Names the container outright; otherwise ffmpeg would choose it from the suffix of `path`.
    arguments << QStringLiteral("-f") << QStringLiteral("mp4") << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    // waitForFinished is false both when ffmpeg could not start and when it is still running after
    // 60 seconds.
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

ServedLibrary::ServedLibrary(const std::vector<LibraryRecording>& recordings) {
    QDir().mkpath(Folder());
    QDir().mkpath(Outside());
    for (const LibraryRecording& recording : recordings) {
        // A recording that ffmpeg failed to make gets no archive line, and the constructor raises
        // nothing.
        if (MakeRecording(PathOf(recording), recording)) {
            List(recording.contentsId, PathOf(recording));
        }
    }
}

ServedLibrary::~ServedLibrary() {
    Stop();
}

// Append creates the archive on first use and keeps the order of calls. Tabs separate the three
// fields, so neither argument may hold a tab or a newline.
void ServedLibrary::List(const QString& contentsId, const QString& path) {
    QFile archive(ArchivePath());
    if (archive.open(QIODevice::Append)) {
        archive.write((contentsId + QStringLiteral("\t2026-04-01T00:00:00Z\t") + path + u'\n').toUtf8());
    }
}

// Replaces any environment or channel mode set earlier through Process(). Call Stop before serving
// again, since a QProcess runs one program at a time.
QString ServedLibrary::Serve(const QStringList& more) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), StateHome());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigHome());  // never the user's own
    server_.setProcessEnvironment(environment);
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.start(QStringLiteral(KANORIVE_REC_EXECUTABLE),
                  QStringList{QStringLiteral("serve"), QStringLiteral("-o"), Folder(),
                              QStringLiteral("--archive"), ArchivePath()} +
                      more);
    static const QRegularExpression kAddress(QStringLiteral("(http://\\S+/)"));
    QByteArray printed;
    const QDeadlineTimer deadline(10000);
    // Also ends early when the program fails to start or exits, instead of waiting out the 10
    // seconds.
    while (!deadline.hasExpired() && server_.state() != QProcess::NotRunning) {
        server_.waitForReadyRead(100);
        printed += server_.readAllStandardOutput();
        const QRegularExpressionMatch match = kAddress.match(QString::fromUtf8(printed));
        if (match.hasMatch()) {
            return match.captured(1);
        }
    }
    return {};
}

// Asks the program to end and kills it only after 10 seconds. Does nothing when it is not running,
// so the destructor may follow a test's own call.
void ServedLibrary::Stop() {
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(10000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
}

QByteArray HttpAnswer::Header(const char* name) const {
    // The colon keeps "Content" from matching "Content-Type:". Lines are split at \n, so trimmed()
    // also removes the \r left at the end. The first match wins.
    const QByteArray wanted = QByteArray(name).toLower() + ':';
    for (const QByteArray& line : headers.split('\n')) {
        if (line.toLower().startsWith(wanted)) {
            return line.mid(wanted.size()).trimmed();
        }
    }
    return {};
}

HttpAnswer Curl(const QString& url, const QStringList& arguments) {
    QTemporaryDir folder;
    const QString headers = folder.path() + QStringLiteral("/headers");
    QProcess curl;
    // -D sends the headers to a file, which leaves standard output to the body. curl's own limit
    // of 20 seconds runs out before the 30 seconds waited below.
    curl.start(QStringLiteral("curl"), QStringList{QStringLiteral("-sS"), QStringLiteral("--max-time"),
                                                   QStringLiteral("20"), QStringLiteral("-D"), headers} +
                                           arguments + QStringList{url});
    HttpAnswer answer;
    if (!curl.waitForFinished(30000)) {
        curl.kill();
        curl.waitForFinished();
        return answer;
    }
    answer.body = curl.readAllStandardOutput();
    QFile file(headers);
    if (file.open(QIODevice::ReadOnly)) {
        answer.headers = file.readAll();
    }
    // "HTTP/1.1 206 Partial Content" gives 206. Without a status line value(1) is empty and the
    // status is 0, as it is after a timeout.
    answer.status = answer.headers.split(' ').value(1).toInt();
    return answer;
}

}  // namespace kanorive::test
