#include <QCoreApplication>

#include "core/Translation.h"
#include "cli/Dispatch.h"
#include "commands/Commands.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    kanorive::InstallTranslation();
    return kanorive::RunRecorder(QCoreApplication::arguments().mid(1), kanorive::AllCommands());
}
