#pragma once

#include <QString>

namespace kanorive {

// Shows a notification through the freedesktop notification service on the session bus, without waiting for
// it. Where no session bus or no notification service runs, nothing happens and nothing is printed.
void SendDesktopNotification(const QString& summary, const QString& body);

}  // namespace kanorive
