#include "window/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace kanorive {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage NotificationsCall(const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    // Never ask the bus to start a service that is not running.
    call.setAutoStartService(false);
    return call;
}

}  // namespace

void SendDesktopNotification(const QString& summary, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // A service that reads the body as markup gets the catalogue's text escaped, so it shows as written.
    auto* pending =
        new QDBusPendingCallWatcher(bus.asyncCall(NotificationsCall(QStringLiteral("GetCapabilities"))));
    QObject::connect(
        pending, &QDBusPendingCallWatcher::finished, [summary, body](QDBusPendingCallWatcher* watcher) {
            watcher->deleteLater();
            const QDBusPendingReply<QStringList> capabilities = *watcher;
            if (capabilities.isError()) {
                return;  // no notification service
            }
            const bool markup = capabilities.value().contains(QStringLiteral("body-markup"));
            QDBusMessage notify = NotificationsCall(QStringLiteral("Notify"));
            notify << QStringLiteral("Kanorive") << 0U << QStringLiteral("kanorive") << summary
                   << (markup ? body.toHtmlEscaped() : body) << QStringList() << QVariantMap() << -1;
            QDBusConnection::sessionBus().send(notify);
        });
}

}  // namespace kanorive
