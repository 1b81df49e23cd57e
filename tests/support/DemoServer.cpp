#include "support/DemoServer.h"

#include <sys/prctl.h>

#include <csignal>
#include <stdexcept>

#include <QDeadlineTimer>
#include <QProcess>

namespace kanorive::test {

DemoServer::DemoServer() : process_(std::make_unique<QProcess>()) {
    process_->setProgram(QStringLiteral(KANORIVE_SOURCE_DIR "/scripts/demo-server"));
    // Its routes and logs go into a folder of this run's own, which it prints, as a user's run does.
    process_->setArguments({QStringLiteral("--dir"), QStringLiteral(KANORIVE_BINARY_DIR "/demo-e2e")});
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test program that dies takes the demo with it.
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_->start();
    // It serves until a signal, whatever becomes of its input.
    process_->closeWriteChannel();
    // The first start makes the audio of every episode, which takes a while.
    const QDeadlineTimer deadline(180000);
    while (logsDir_.isEmpty()) {
        if (!process_->canReadLine() && !process_->waitForReadyRead(int(deadline.remainingTime()))) {
            throw std::runtime_error("the demo server did not start");
        }
        while (process_->canReadLine()) {
            // The lines it prints for a user to paste, and a comment naming its stream server and logs.
            const QString line = QString::fromUtf8(process_->readLine()).trimmed();
            const QString value = line.section(u'=', 1);
            if (line.startsWith(QStringLiteral("export KANORIVE_API_HOST="))) {
                apiHost_ = value;
            } else if (line.startsWith(QStringLiteral("export KANORIVE_CA_FILE="))) {
                caFile_ = value;
            } else if (line.startsWith(QStringLiteral("# audio and pictures: "))) {
                const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
                streamsBase_ = words.value(4);
                logsDir_ = words.value(7);
            }
        }
    }
}

DemoServer::~DemoServer() {
    // SIGTERM ends the server and the two it started.
    process_->terminate();
    if (!process_->waitForFinished(10000)) {
        process_->kill();
        process_->waitForFinished();
    }
}

bool DemoServer::waitForStreamRequest(const std::function<bool(const RequestRecord&)>& pred,
                                      int timeoutMs) const {
    return WaitForLoggedRequest(logsDir_ + QStringLiteral("/streams.log"), pred, timeoutMs);
}

}  // namespace kanorive::test
