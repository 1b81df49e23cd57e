/*
 * Runs dbus-daemon and, on request, a notification service as child processes. Each start is
 * confirmed by one line on the child's standard output: the bus address from the daemon, READY
 * from the service. The address goes into the service's environment, so the daemon has to be up
 * first. Later service lines are parsed as JSON and gathered by notifications(), and the
 * destructor ends the service before its bus.
 */
#include "support/PrivateSessionBus.h"

#include <stdexcept>

#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>

namespace kanorive::test {
namespace {

// timeoutMs bounds each wait for more output, not the total. A timeout or the child's end gives an
// empty string, which both callers treat as a failed start.
QString ReadLine(QProcess& process, int timeoutMs) {
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(timeoutMs)) {
            return {};
        }
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

// The child gets 5 seconds to exit once its input is closed; the wait after kill() reaps it.
void Stop(QProcess& process) {
    process.closeWriteChannel();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

}  // namespace

PrivateSessionBus::PrivateSessionBus(bool withNotificationService) : daemon_(std::make_unique<QProcess>()) {
    // It complains about resource limits it may not raise, which is no concern here.
    daemon_->setStandardErrorFile(QProcess::nullDevice());
    daemon_->start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                    QStringLiteral("--print-address=1")});
    address_ = ReadLine(*daemon_, 10000);
    if (address_.isEmpty()) {
        throw std::runtime_error("dbus-daemon did not start");
    }
    if (!withNotificationService) {
        return;
    }
    service_ = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    service_->setProcessEnvironment(environment);
    service_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service_->start(QStringLiteral(KANORIVE_SUPPORT_DIR "/notification_service.py"), {});
    if (ReadLine(*service_, 10000) != u"READY") {
        throw std::runtime_error("the notification service did not start");
    }
}

PrivateSessionBus::~PrivateSessionBus() {
    if (service_) {
        Stop(*service_);
    }
    // dbus-daemon does not read its input: it ends on a signal.
    daemon_->terminate();
    if (!daemon_->waitForFinished(5000)) {
        daemon_->kill();
        daemon_->waitForFinished();
    }
}

QList<QJsonObject> PrivateSessionBus::notifications() {
    if (service_) {
        // A zero timeout takes in what has already arrived without blocking; an unfinished line
        // stays buffered for a later call.
        service_->waitForReadyRead(0);
        while (service_->canReadLine()) {
            received_ << QJsonDocument::fromJson(service_->readLine()).object();
        }
    }
    return received_;
}

}  // namespace kanorive::test
