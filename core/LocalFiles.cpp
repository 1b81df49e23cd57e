#include "core/LocalFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "core/Errors.h"
#include "core/Translation.h"

namespace kanorive {
namespace {

QString AbsolutePath(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

[[noreturn]] void ThrowCannotOpen(const QString& path, const QString& reason) {
    throw Error(Text::tr("Cannot open file \"%1\". %2").arg(AbsolutePath(path), reason));
}

[[noreturn]] void ThrowCannotRead(const QString& path, const QString& reason) {
    throw Error(Text::tr("Cannot read file \"%1\". %2").arg(AbsolutePath(path), reason));
}

// Closes the descriptor on every way out.
struct Descriptor {
    // Negative when the open failed, and the destructor then closes nothing. Keep a single owner:
    // a copy would close the same descriptor twice.
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

QByteArray ReadWholeFile(const QString& path) {
    // Non-blocking, so that opening a FIFO does not wait for a writer; the type is then read from the open
    // file itself, so nothing can be swapped in between.
    Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) {
        ThrowCannotOpen(path, qt_error_string(errno));
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        ThrowCannotOpen(path, qt_error_string(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        ThrowCannotOpen(path, Text::tr("Not a regular file."));
    }
    const QString tooLarge = Text::tr("The file is larger than %1 bytes.").arg(kMaxLocalFileBytes);
    if (info.st_size > kMaxLocalFileBytes) {
        ThrowCannotRead(path, tooLarge);
    }
    // Read one byte past the limit, so a file that grows meanwhile is still caught.
    QByteArray bytes;
    bytes.resize(kMaxLocalFileBytes + 1);
    qsizetype size = 0;
    while (size < bytes.size()) {
        const ssize_t got = ::read(file.fd, bytes.data() + size, static_cast<size_t>(bytes.size() - size));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ThrowCannotRead(path, qt_error_string(errno));
        }
        if (got == 0) {
            break;
        }
        size += got;
    }
    if (size > kMaxLocalFileBytes) {
        ThrowCannotRead(path, tooLarge);
    }
    bytes.truncate(size);
    return bytes;
}

// Lines ended by CR LF, LF or CR; a line break at the very end adds no line.
QStringList SplitLines(const QString& text) {
    // "a", CR LF, LF, "b" gives "a", "" and "b": the LF after a CR is skipped as part of the same
    // break, and the next LF ends an empty line.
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

QStringList ReadKeywordFile(const QString& path) {
    QByteArray bytes = ReadWholeFile(path);
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        throw EncodingError(Text::tr("No mapping for the Unicode character exists in the target multi-byte "
                                     "code page: \"%1\" is not UTF-8 text.")
                                .arg(AbsolutePath(path)));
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
        // Without a mark the bytes are taken in the locale's encoding.
        text = QString::fromLocal8Bit(bytes);
    }
    const QStringList lines = SplitLines(text);
    return lines.isEmpty() ? QString() : lines.first();
}

QString XdgBaseDir(const char* variable, const QString& underHome) {
    const QString named = qEnvironmentVariable(variable);
    // A relative path in these variables is to be ignored, as the XDG base directories ask.
    return named.isEmpty() || QDir::isRelativePath(named) ? QDir::homePath() + u'/' + underHome : named;
}

}  // namespace kanorive
