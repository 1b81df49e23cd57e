#pragma once

#include <memory>

#include <QJsonObject>
#include <QList>
#include <QString>

class QProcess;

namespace kanorive::test {

// A D-Bus session bus of the test's own (dbus-daemon --session on a private address), never the user's, and
// on request a freedesktop notification service on it that records every notification.
class PrivateSessionBus {
public:
    explicit PrivateSessionBus(bool withNotificationService);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    QString address() const { return address_; }  // for DBUS_SESSION_BUS_ADDRESS

    // The notifications received so far ({"app_name", "summary", "body"}), reading what has arrived.
    QList<QJsonObject> notifications();

private:
    std::unique_ptr<QProcess> daemon_;
    std::unique_ptr<QProcess> service_;
    QString address_;
    QList<QJsonObject> received_;
};

}  // namespace kanorive::test
