/*
 * Starts Qt, installs the translation, then runs the recorder on the arguments without the program
 * name.
 */
#include <QCoreApplication>

#include "cli/Dispatch.h"
#include "commands/Commands.h"
#include "core/Translation.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    kanorive::InstallTranslation();
    return kanorive::RunRecorder(QCoreApplication::arguments().mid(1), kanorive::AllCommands());
}
