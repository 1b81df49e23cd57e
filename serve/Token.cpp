/*
 * Gets the secret part of the server's addresses from a file, or makes it on the first run.
 * LoadOrMakeToken tries ReadToken first; only a file that does not exist leads to a new token,
 * while one that is unreadable, malformed or open to others throws and is left in place. Creation
 * is exclusive, so servers starting together end up with the same token.
 */
#include "serve/Token.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "core/Errors.h"
#include "core/Translation.h"

namespace kanorive {

namespace {

// Four words of 32 bits are 16 bytes, or the 32 hex digits that ReadToken's pattern demands.
constexpr size_t kTokenWords = 4;  // 128 bits

QString Reason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The token in the file, or empty when there is none; throws when one is there but unusable.
QString ReadToken(const QString& path) {
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO of that name from hanging
    // the open before the check for a regular file.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            return {};
        }
        throw Error(Text::tr("Cannot read the token file \"%1\": %2").arg(path, Reason()));
    }
    struct stat status {};
    char text[64] = {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    const ssize_t read = regular ? ::read(fd, text, sizeof text - 1) : -1;
    ::close(fd);
    static const QRegularExpression kToken(QStringLiteral("^[0-9a-f]{32}$"));
    const QString token = read > 0 ? QString::fromLatin1(text, read).trimmed() : QString();
    if (!kToken.match(token).hasMatch()) {
        throw Error(
            Text::tr("The token file \"%1\" holds no token; remove it to have a new one made").arg(path));
    }
    // Any bit for group or others counts: 0600 passes, 0640 does not.
    if ((status.st_mode & 077) != 0) {
        throw Error(Text::tr("The token file \"%1\" can be read by others; remove it to have a new one made")
                        .arg(path));
    }
    return token;
}

}  // namespace

QString LoadOrMakeToken(const QString& folder) {
    const QString path = folder + QStringLiteral("/serve-token");
    if (const QString token = ReadToken(path); !token.isEmpty()) {
        return token;
    }
    if (!QDir().mkpath(folder)) {
        throw Error(Text::tr("Cannot make the folder \"%1\" for the token").arg(folder));
    }
    std::array<quint32, kTokenWords> random{};
    QRandomGenerator::system()->generate(random.begin(), random.end());
    const QByteArray token =
        QByteArray(reinterpret_cast<const char*>(random.data()), qsizetype(sizeof random)).toHex();
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == EEXIST) {  // another server made it meanwhile
            return ReadToken(path);
        }
        throw Error(Text::tr("Cannot make the token file \"%1\": %2").arg(path, Reason()));
    }
    const QByteArray line = token + '\n';
    const bool written =
        ::write(fd, line.constData(), size_t(line.size())) == line.size() && ::fsync(fd) == 0;
    ::close(fd);
    // A half-written file would make each later start fail in ReadToken, so it is removed.
    if (!written) {
        ::unlink(QFile::encodeName(path).constData());
        throw Error(Text::tr("Cannot write the token file \"%1\"").arg(path));
    }
    return QString::fromLatin1(token);
}

}  // namespace kanorive
