#include "app/Startup.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include "catalogue/Errors.h"

namespace kanorive {
namespace {

QByteArray ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(QStringLiteral("Cannot open file \"%1\". %2")
                        .arg(QFileInfo(path).absoluteFilePath(), file.errorString()));
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw Error(QStringLiteral("Cannot read file \"%1\". %2")
                        .arg(QFileInfo(path).absoluteFilePath(), file.errorString()));
    }
    return bytes;
}

// Lines ended by CR LF, LF or CR; a line break at the very end adds no line.
QStringList SplitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < text.size()) {
        lines.append(text.mid(start));
    }
    return lines;
}

}  // namespace

QString VlcRequiredMessage() {
    return QStringLiteral(
        "このプログラムはVLCPlayer 64bit版がインストールされていることが動作のために必要です。"
        "インストール後に起動してください");
}

QStringList ReadKeywordFile(const QString& path) {
    QByteArray bytes = ReadWholeFile(path);
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        throw EncodingError(
            QStringLiteral("No mapping for the Unicode character exists in the target multi-byte "
                           "code page: \"%1\" is not UTF-8 text.")
                .arg(QFileInfo(path).absoluteFilePath()));
    }
    return SplitLines(text);
}

QString ReadFirstLine(const QString& path) {
    const QByteArray bytes = ReadWholeFile(path);
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        text = QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        text = QString::fromLocal8Bit(bytes);
    }
    const QStringList lines = SplitLines(text);
    return lines.isEmpty() ? QString() : lines.first();
}

bool FileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

QString DefaultFFmpegDir() {
    const QString found = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    return found.isEmpty() ? QString() : QFileInfo(found).absolutePath();
}

FFmpegProbe ProbeFFmpeg(const QString& defaultDir, const QString& dirFile) {
    FFmpegProbe probe;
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
