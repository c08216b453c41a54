#!/usr/bin/python3
"""A notification server stand-in on the bus named by DBUS_SESSION_BUS_ADDRESS.

  notification_server.py NAME [--kde] [--swaync]

It owns org.freedesktop.Notifications and answers GetServerInformation with
NAME. With --kde it also holds notifications back the way KDE Plasma does:
Inhibit(desktop_entry, reason, hints) returns a cookie, UnInhibit(cookie)
releases it, the property Inhibited is true while any cookie is held (a
caller's cookies go when the caller leaves the bus), each change announced
with PropertiesChanged. With --swaync it also owns org.erikreider.swaync.cc
with GetDnd / SetDnd, announcing every change with SubscribeV2(count, dnd,
cc_open, inhibited).
"""

import signal
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NOTIFICATIONS = "org.freedesktop.Notifications"
NOTIFICATIONS_PATH = "/org/freedesktop/Notifications"
PROPERTIES = "org.freedesktop.DBus.Properties"
SWAYNC = "org.erikreider.swaync.cc"
SWAYNC_PATH = "/org/erikreider/swaync/cc"


class Notifications(dbus.service.Object):
    def __init__(self, bus, name, kde):
        super().__init__(bus, NOTIFICATIONS_PATH)
        self.bus = bus
        self.name = name
        self.kde = kde
        self.cookies = {}  # cookie -> owner
        self.next_cookie = 1
        if kde:
            bus.add_signal_receiver(self.owner_changed, "NameOwnerChanged", "org.freedesktop.DBus")

    @dbus.service.method(NOTIFICATIONS, out_signature="ssss")
    def GetServerInformation(self):
        return (self.name, "lumadeck-tests", "1.0", "1.2")

    @dbus.service.method(NOTIFICATIONS, out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(NOTIFICATIONS, in_signature="ssa{sv}", out_signature="u", sender_keyword="sender")
    def Inhibit(self, _entry, _reason, _hints, sender=None):
        self.require_kde()
        cookie = self.next_cookie
        self.next_cookie += 1
        was = self.inhibited()
        self.cookies[cookie] = sender
        self.announce(was)
        return dbus.UInt32(cookie)

    @dbus.service.method(NOTIFICATIONS, in_signature="u")
    def UnInhibit(self, cookie):
        self.require_kde()
        was = self.inhibited()
        self.cookies.pop(int(cookie), None)
        self.announce(was)

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        if self.kde and interface == NOTIFICATIONS and prop == "Inhibited":
            return dbus.Boolean(self.inhibited())
        raise dbus.exceptions.DBusException(
            f"no property {interface}.{prop}", name="org.freedesktop.DBus.Error.InvalidArgs")

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if self.kde and interface == NOTIFICATIONS:
            return {"Inhibited": dbus.Boolean(self.inhibited())}
        return dbus.Dictionary({}, signature="sv")

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    def require_kde(self):
        if not self.kde:
            raise dbus.exceptions.DBusException("no such method", name="org.freedesktop.DBus.Error.UnknownMethod")

    def inhibited(self):
        return bool(self.cookies)

    def announce(self, was):
        if was != self.inhibited():
            self.PropertiesChanged(NOTIFICATIONS, {"Inhibited": dbus.Boolean(self.inhibited())}, [])

    def owner_changed(self, name, _old, new):
        if new or not name.startswith(":"):
            return
        was = self.inhibited()
        self.cookies = {c: o for c, o in self.cookies.items() if o != name}
        self.announce(was)


class Swaync(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, SWAYNC_PATH)
        self.dnd = False

    @dbus.service.method(SWAYNC, out_signature="b")
    def GetDnd(self):
        return self.dnd

    @dbus.service.method(SWAYNC, in_signature="b")
    def SetDnd(self, state):
        changed = bool(state) != self.dnd
        self.dnd = bool(state)
        if changed:
            self.SubscribeV2(dbus.UInt32(0), self.dnd, False, False)

    @dbus.service.signal(SWAYNC, signature="ubbb")
    def SubscribeV2(self, count, dnd, cc_open, inhibited):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    args = sys.argv[1:]
    name = args[0] if args else "test-server"
    objects = [Notifications(bus, name, "--kde" in args)]
    names = []
    if "--swaync" in args:
        objects.append(Swaync(bus))
        names.append(dbus.service.BusName(SWAYNC, bus))
    # The notification name last: once it is there, everything is.
    names.append(dbus.service.BusName(NOTIFICATIONS, bus))
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()
    del objects, names


if __name__ == "__main__":
    main()
