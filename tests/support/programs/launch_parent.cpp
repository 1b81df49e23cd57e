// A parent for the launcher's tests: starts the program its arguments name through the launcher, writes the
// child's pid on a line of its own and waits for the child.
#include <cstdio>

#include <QString>
#include <QStringList>

#include "playback/Launch.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: launch_parent PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    QStringList arguments;
    for (int i = 2; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    kanorive::LaunchHooks hooks;
    hooks.onStarted = [](pid_t pid) {
        std::printf("%d\n", static_cast<int>(pid));
        std::fflush(stdout);
    };
    return kanorive::RunHiddenAndWait(QString::fromLocal8Bit(argv[1]), arguments, hooks).succeeded ? 0 : 1;
}
