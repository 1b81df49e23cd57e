#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kanorive::test {

// A small library made by real ffmpeg (tagged .m4a files, one series with cover art), its archive, and the
// real kanorive-rec serving it.
struct LibraryRecording {
    QString contentsId;
    QString relativePath;
    QString title;
    QString series;
    QString date;
    QString subTitle;
    int seconds = 0;
    bool art = false;
};

class ServedLibrary {
public:
    // Makes the recordings under a folder of its own and lists them, in order, in the archive.
    explicit ServedLibrary(const std::vector<LibraryRecording>& recordings);
    ~ServedLibrary();
    ServedLibrary(const ServedLibrary&) = delete;
    ServedLibrary& operator=(const ServedLibrary&) = delete;

    // Starts `kanorive-rec serve -o <library> --archive <archive>` with `more` arguments; answers the first
    // page address it prints (empty when it printed none within 10 s).
    QString Serve(const QStringList& more = {});
    void Stop();
    // The serving program, for signals and for how it is started (before Serve).
    QProcess& Process() { return server_; }

    // A line for the archive, for files made by hand.
    void List(const QString& contentsId, const QString& path);

    QString Folder() const { return root_.path() + QStringLiteral("/library"); }
    QString Outside() const { return root_.path() + QStringLiteral("/outside"); }
    QString StateHome() const { return root_.path() + QStringLiteral("/state"); }
    QString ConfigHome() const { return root_.path() + QStringLiteral("/config"); }
    QString ArchivePath() const { return root_.path() + QStringLiteral("/recorded.tsv"); }
    QString PathOf(const LibraryRecording& recording) const {
        return Folder() + u'/' + recording.relativePath;
    }

private:
    QTemporaryDir root_;
    QProcess server_;
};

// Makes a tagged recording with ffmpeg at `path`; false when ffmpeg failed.
bool MakeRecording(const QString& path, const LibraryRecording& recording);

struct HttpAnswer {
    int status = 0;
    QByteArray headers;  // the status line and the headers as sent
    QByteArray body;
    QByteArray Header(const char* name) const;
};

// One request with curl; `arguments` are curl's own (-r, -H, -I, --path-as-is, ...).
HttpAnswer Curl(const QString& url, const QStringList& arguments = {});

}  // namespace kanorive::test
