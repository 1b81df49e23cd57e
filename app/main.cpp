#include <optional>

#include <QStringList>

#include "app/CommandLine.h"
#include "app/Entry.h"

int main(int argc, char** argv) {
    // Answered before Qt opens a display, so that --help and --version work without one.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    if (const std::optional<int> status = kanorive::AnswerCommandLine(arguments)) {
        return *status;
    }
    return kanorive::RunKanorive();
}
