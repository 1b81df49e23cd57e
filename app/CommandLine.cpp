#include "app/CommandLine.h"

#include <cstdio>

#include <QByteArray>

#ifndef KANORIVE_VERSION
#define KANORIVE_VERSION "0"
#endif

namespace kanorive {

namespace {

int Print(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

QString WindowUsageText() {
    return QStringLiteral(
        "Usage: kanorive [--help | --version]\n"
        "\n"
        "Finds programmes in NHK radio's catch-up catalogue and plays or records them. Type a keyword (a\n"
        "regular expression) and press Search; double-click a corner to list its episodes, and an episode "
        "to\n"
        "play it in the window (VLC), in an ffplay window, or to record it into <title>.m4a.\n"
        "\n"
        "It reads keys.txt (keywords, one a line) and ffmpegdir.txt (the folder of ffmpeg and ffplay) from\n"
        "the working directory, and records into it.\n"
        "\n"
        "  -h, --help   print this help and exit\n"
        "  --version    print the version and exit\n"
        "\n"
        "Settings: KANORIVE_API_HOST (web API host), KANORIVE_CA_FILE (trusted roots, PEM), "
        "KANORIVE_VLC_DIR\n"
        "(the folder of libvlc). kanorive-rec records whole series unattended. See kanorive(1).\n");
}

std::optional<int> AnswerCommandLine(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument == u"-h" || argument == u"--help") {
            return Print(WindowUsageText());
        }
        if (argument == u"--version") {
            return Print(QStringLiteral("kanorive " KANORIVE_VERSION "\n"));
        }
        if (argument == u"--") {
            break;
        }
    }
    return std::nullopt;
}

}  // namespace kanorive
