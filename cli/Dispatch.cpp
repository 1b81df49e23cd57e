/*
 * Turns the program's arguments into an exit status. The command line is parsed first; help and
 * version are answered at once, and a named command goes either to its runAlone or, once the
 * environment's settings have been read and checked, to its run with a catalogue. Errors thrown on
 * the way end here as messages on the standard error.
 */
#include "cli/Dispatch.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "cli/Command.h"
#include "core/Errors.h"
#include "core/MachineSettings.h"
#include "core/Translation.h"
#include "recording/Progress.h"
#include "recording/Service.h"
#include "recording/UsageError.h"

#ifndef KANORIVE_VERSION
// Must be a string literal, as the version output joins it to its neighbours at compile time.
#define KANORIVE_VERSION "0"
#endif

namespace kanorive {

namespace {

void CheckSettings(const MachineSettings& settings) {
    static const QRegularExpression kHostPattern(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]{1,5})?$"));
    if (!kHostPattern.match(settings.apiHost).hasMatch()) {
        throw UsageError(Text::tr("KANORIVE_API_HOST must be a host name with an optional port, not \"%1\"")
                             .arg(settings.apiHost));
    }
    // An empty path skips this check.
    if (!settings.caFile.isEmpty() && !QFileInfo(settings.caFile).isReadable()) {
        throw UsageError(
            Text::tr("KANORIVE_CA_FILE names \"%1\", which cannot be read").arg(settings.caFile));
    }
}

}  // namespace

int RunRecorder(const QStringList& arguments, const CommandTable& commands) {
    try {
        const RecorderOptions options = ParseCommandLine(arguments, commands, DefaultConfigPath());
        if (options.command == RecorderCommand::Help) {
            PrintText(stdout, UsageText(commands));
            return 0;
        }
        if (options.command == RecorderCommand::Version) {
            PrintText(stdout, QStringLiteral("kanorive-rec " KANORIVE_VERSION "\n"));
            return 0;
        }
        // Called before the settings are read, so a bad KANORIVE_API_HOST cannot stop such a
        // command.
        if (options.chosen->runAlone != nullptr) {
            return options.chosen->runAlone(options);
        }
        const MachineSettings settings = ReadMachineSettings();
        CheckSettings(settings);
        Catalogue catalogue(settings);
        catalogue.verbose = options.verbose;
        return options.chosen->run(options, catalogue);
    } catch (const UsageError& e) {
        // Handlers are tried in order: keep this one first so that usage and settings errors give
        // 2, not 1.
        PrintText(stderr, QStringLiteral("kanorive-rec: ") + e.Message() + u'\n');
        return 2;
    } catch (const Error& e) {
        const QString advice = AdviceOf(e);
        PrintText(stderr,
                  QStringLiteral("kanorive-rec: ") + e.Message() + u'\n' +
                      (advice.isEmpty() ? QString() : QStringLiteral("kanorive-rec: ") + advice + u'\n'));
        return 1;
    } catch (const std::exception& e) {
        PrintText(stderr, QStringLiteral("kanorive-rec: ") + QString::fromUtf8(e.what()) + u'\n');
        return 1;
    }
}

}  // namespace kanorive
