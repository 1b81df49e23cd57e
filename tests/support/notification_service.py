#!/usr/bin/python3
"""A freedesktop notification service for tests, on the bus that DBUS_SESSION_BUS_ADDRESS names.

Prints "READY" once it owns org.freedesktop.Notifications, then one JSON line per Notify call:
{"app_name": ..., "summary": ..., "body": ...}. Ends when its standard input closes.
Run by the system's python3, which has python3-dbus and python3-gi.
"""

import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"


class Notifications(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.next_id = 1

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body", "body-markup"]

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        print(json.dumps({"app_name": str(app_name), "summary": str(summary), "body": str(body)},
                         ensure_ascii=False), flush=True)
        self.next_id += 1
        return self.next_id - 1

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("kanorive-test", "kanorive", "1", "1.2")


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    keep = dbus.service.BusName(NAME, bus, do_not_queue=True)
    service = Notifications(bus)
    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP,
                      lambda fd, _: loop.quit() if not sys.stdin.buffer.read1(4096) else True)
    print("READY", flush=True)
    loop.run()
    del keep, service


if __name__ == "__main__":
    main()
