#pragma once

#include <QString>
#include <QStringList>

namespace kanorive::test {

// How a program the test ran ended, and what it printed.
struct RunOutput {
    int exitCode = -1;  // -1 when it did not end by itself
    QString out;
    QString err;
};

// The pids of every process whose command line names `text` (ffmpeg's names its output file).
QStringList ProcessesMentioning(const QString& text);

}  // namespace kanorive::test
