/*
 * Runs the demo-server script as a child process for the lifetime of a DemoServer object. The
 * constructor blocks until the script has printed its NAME=value lines and keeps their values; the
 * LOGS line ends the wait, so the others must come before it. Waiting for a stream request then
 * means watching streams.log in that directory. The destructor stops the child before the
 * temporary log directory is removed.
 */
#include "support/DemoServer.h"

#include <stdexcept>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

namespace kanorive::test {

DemoServer::DemoServer() : logs_(std::make_unique<QTemporaryDir>()), process_(std::make_unique<QProcess>()) {
    process_->setProgram(QStringLiteral(KANORIVE_SOURCE_DIR "/scripts/demo-server"));
    process_->setArguments({QStringLiteral("--dir"), QStringLiteral(KANORIVE_BINARY_DIR "/demo-e2e"),
                            QStringLiteral("--logs"), logs_->path()});
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start();
    // The first start makes the audio of every episode, which takes a while.
    const QDeadlineTimer deadline(180000);
    while (logsDir_.isEmpty()) {
        // Buffered lines are taken first, since waiting is only for new output. A timeout or an
        // early exit of the script ends in the exception.
        if (!process_->canReadLine() && !process_->waitForReadyRead(int(deadline.remainingTime()))) {
            throw std::runtime_error("the demo server did not start");
        }
        while (process_->canReadLine()) {
            const QString line = QString::fromUtf8(process_->readLine()).trimmed();
            // Takes everything after the first "=", so a value may itself contain that sign.
            const QString value = line.section(u'=', 1);
            if (line.startsWith(QStringLiteral("KANORIVE_API_HOST="))) {
                apiHost_ = value;
            } else if (line.startsWith(QStringLiteral("KANORIVE_CA_FILE="))) {
                caFile_ = value;
            } else if (line.startsWith(QStringLiteral("STREAMS="))) {
                streamsBase_ = value;
            } else if (line.startsWith(QStringLiteral("LOGS="))) {
                logsDir_ = value;
            }
        }
    }
}

DemoServer::~DemoServer() {
    // Closing its input ends the server and the two it started.
    process_->closeWriteChannel();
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
