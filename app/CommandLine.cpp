/*
 * Answers the command line before any window exists and builds the help text. AnswerCommandLine
 * looks for the first option it knows, prints the matching text through Print and hands back
 * Print's result as the exit status. An empty result tells the caller to go on. Help needs a Qt
 * application for its translation, so a temporary one without a display is made when none runs.
 */
#include "app/CommandLine.h"

#include <cstdio>

#include <QByteArray>
#include <QCoreApplication>

#include "core/Translation.h"

#ifndef KANORIVE_VERSION
#define KANORIVE_VERSION "0"
#endif

namespace kanorive {

namespace {

int Print(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // With an element size of 1, fwrite returns a byte count, so a short write shows up as a
    // smaller number.
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
    // Stdout is buffered, so an error such as a full disk may surface only at the flush; either
    // failure gives status 1.
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

QString WindowUsageText() {
    return Text::tr("Usage: kanorive [--help | --version]") + u'\n' + u'\n' +
           Text::tr(
               "Finds programmes in NHK radio's catch-up catalogue and plays or records them. Type a keyword "
               "(a\n"
               "regular expression) and press Search; double-click a corner to list its episodes, and an "
               "episode to\n"
               "play it in the window (VLC), in an ffplay window, or to record it into <title>.m4a.\n") +
           u'\n' +
           Text::tr(
               "It reads keys.txt (keywords, one a line) and ffmpegdir.txt (the folder of ffmpeg and ffplay) "
               "from\n"
               "the working directory, and records into it.\n") +
           u'\n' +
           Text::tr(
               "  -h, --help   print this help and exit\n"
               "  --version    print the version and exit\n") +
           u'\n' +
           Text::tr(
               "Settings: KANORIVE_API_HOST (web API host), KANORIVE_CA_FILE (trusted roots, PEM), "
               "KANORIVE_VLC_DIR\n"
               "(the folder of libvlc). kanorive-rec records whole series unattended. See kanorive(1).\n");
}

namespace {

// The help in the language of the user's locale, read through an application without a display when none
// runs yet.
QString TranslatedUsageText() {
    if (QCoreApplication::instance() != nullptr) {
        return WindowUsageText();
    }
    // QCoreApplication keeps references to the count and the array, so both are declared before it
    // and outlive it.
    int count = 1;
    char name[] = "kanorive";
    char* names[] = {name, nullptr};
    const QCoreApplication application(count, names);
    // Has to precede WindowUsageText, whose strings are looked up when it runs.
    InstallTranslation();
    return WindowUsageText();
}

}  // namespace

std::optional<int> AnswerCommandLine(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument == u"-h" || argument == u"--help") {
            return Print(TranslatedUsageText());
        }
        if (argument == u"--version") {
            return Print(QStringLiteral("kanorive " KANORIVE_VERSION "\n"));
        }
        // Ends the options: "kanorive -- --help" prints nothing and answers none.
        if (argument == u"--") {
            break;
        }
    }
    return std::nullopt;
}

}  // namespace kanorive
