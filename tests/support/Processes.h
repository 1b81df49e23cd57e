#pragma once

#include <QString>
#include <QStringList>

namespace kanorive::test {

// The pids of every process whose command line names `text` (ffmpeg's names its output file).
QStringList ProcessesMentioning(const QString& text);

}  // namespace kanorive::test
