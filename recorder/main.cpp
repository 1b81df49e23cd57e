/*
 * Runs the recorder under a QCoreApplication and exits with its status.
 */
#include <QCoreApplication>

#include "recorder/Recorder.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return kanorive::RunRecorder(QCoreApplication::arguments().mid(1));
}
