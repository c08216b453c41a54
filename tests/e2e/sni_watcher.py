#!/usr/bin/python3
"""A StatusNotifierWatcher for tests, on the bus named by DBUS_SESSION_BUS_ADDRESS.

It owns org.kde.StatusNotifierWatcher, exports /StatusNotifierWatcher, reports
a registered host (so Qt exports its tray icons as StatusNotifierItems with a
dbusmenu instead of falling back to XEmbed) and keeps the list of registered
items, dropping an item when its bus name goes away.

Qt reads IsStatusNotifierHostRegistered through QDBusInterface, which only
sees properties listed in the object's introspection data; dbus-python's
generated Introspect lists none, so this object writes its own.

Every event is printed on stdout as one JSON line, for the test harness:
  {"event": "ready"}
  {"event": "item-registered", "service": ..., "path": ..., "sender": ...,
   "pid": ..., "time_ns": <CLOCK_MONOTONIC>}
  {"event": "item-unregistered", "service": ..., "path": ..., "time_ns": ...}
  {"event": "host-registered", "service": ..., "time_ns": ...}
"""

import json
import signal
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
WATCHER_IFACE = "org.kde.StatusNotifierWatcher"
PROPERTIES_IFACE = "org.freedesktop.DBus.Properties"
INTROSPECTABLE_IFACE = "org.freedesktop.DBus.Introspectable"
DEFAULT_ITEM_PATH = "/StatusNotifierItem"

INTROSPECTION_XML = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem">
      <arg name="service" type="s" direction="in"/>
    </method>
    <method name="RegisterStatusNotifierHost">
      <arg name="service" type="s" direction="in"/>
    </method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered">
      <arg type="s"/>
    </signal>
    <signal name="StatusNotifierItemUnregistered">
      <arg type="s"/>
    </signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="properties" type="a{sv}" direction="out"/>
    </method>
    <method name="Set">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="in"/>
    </method>
    <signal name="PropertiesChanged">
      <arg name="interface_name" type="s"/>
      <arg name="changed_properties" type="a{sv}"/>
      <arg name="invalidated_properties" type="as"/>
    </signal>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect">
      <arg name="xml_data" type="s" direction="out"/>
    </method>
  </interface>
</node>
"""


def emit(event, **fields):
    fields["event"] = event
    fields.setdefault("time_ns", time.monotonic_ns())
    sys.stdout.write(json.dumps(fields) + "\n")
    sys.stdout.flush()


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, WATCHER_PATH)
        self._bus = bus
        # "service/path" entries in registration order, with the unique name
        # that owned the service when it registered.
        self._items = []  # list of (entry, service, path, owner)
        self._hosts = []
        bus.add_signal_receiver(
            self._name_owner_changed,
            signal_name="NameOwnerChanged",
            dbus_interface="org.freedesktop.DBus",
            path="/org/freedesktop/DBus",
        )

    # org.kde.StatusNotifierWatcher

    @dbus.service.method(WATCHER_IFACE, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        received = time.monotonic_ns()
        service = str(service)
        if service.startswith("/"):
            # Some items pass only their object path; the service is the caller.
            name, path = str(sender), service
        else:
            name, path = service, DEFAULT_ITEM_PATH
        try:
            owner = str(
                self._bus.call_blocking(
                    "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "GetNameOwner", "s", (name,),
                )
            )
        except dbus.DBusException:
            raise dbus.DBusException(
                f"{name} is not on the bus", name="org.freedesktop.DBus.Error.ServiceUnknown"
            )
        entry = name + path
        self._items = [item for item in self._items if item[0] != entry]
        self._items.append((entry, name, path, owner))
        emit(
            "item-registered",
            service=name,
            path=path,
            sender=str(sender),
            pid=self._pid_of(owner),
            time_ns=received,
        )
        self.StatusNotifierItemRegistered(entry)
        self._items_changed()

    @dbus.service.method(WATCHER_IFACE, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierHost(self, service, sender=None):
        service = str(service)
        if service not in self._hosts:
            self._hosts.append(service)
        emit("host-registered", service=service, sender=str(sender))
        self.StatusNotifierHostRegistered()

    @dbus.service.signal(WATCHER_IFACE, signature="s")
    def StatusNotifierItemRegistered(self, entry):
        pass

    @dbus.service.signal(WATCHER_IFACE, signature="s")
    def StatusNotifierItemUnregistered(self, entry):
        pass

    @dbus.service.signal(WATCHER_IFACE, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.signal(WATCHER_IFACE, signature="")
    def StatusNotifierHostUnregistered(self):
        pass

    # org.freedesktop.DBus.Properties

    def _properties(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(
                [item[0] for item in self._items], signature="s"
            ),
            # Tests always run with a host present: that is what makes Qt
            # choose StatusNotifierItem over XEmbed.
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method(PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface != WATCHER_IFACE:
            raise dbus.DBusException(
                f"no interface {interface}", name="org.freedesktop.DBus.Error.UnknownInterface"
            )
        properties = self._properties()
        if name not in properties:
            raise dbus.DBusException(
                f"no property {name}", name="org.freedesktop.DBus.Error.UnknownProperty"
            )
        return properties[name]

    @dbus.service.method(PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface not in ("", WATCHER_IFACE):
            return dbus.Dictionary({}, signature="sv")
        return dbus.Dictionary(self._properties(), signature="sv")

    @dbus.service.method(PROPERTIES_IFACE, in_signature="ssv", out_signature="")
    def Set(self, interface, name, value):
        raise dbus.DBusException(
            f"{name} is read-only", name="org.freedesktop.DBus.Error.PropertyReadOnly"
        )

    @dbus.service.signal(PROPERTIES_IFACE, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    # org.freedesktop.DBus.Introspectable

    @dbus.service.method(INTROSPECTABLE_IFACE, in_signature="", out_signature="s")
    def Introspect(self):
        return INTROSPECTION_XML

    # Bookkeeping

    def _items_changed(self):
        self.PropertiesChanged(
            WATCHER_IFACE,
            {"RegisteredStatusNotifierItems": self._properties()["RegisteredStatusNotifierItems"]},
            dbus.Array([], signature="s"),
        )

    def _pid_of(self, unique_name):
        try:
            return int(
                self._bus.call_blocking(
                    "org.freedesktop.DBus",
                    "/org/freedesktop/DBus",
                    "org.freedesktop.DBus",
                    "GetConnectionUnixProcessID",
                    "s",
                    (unique_name,),
                )
            )
        except dbus.DBusException:
            return None

    def _name_owner_changed(self, name, old_owner, new_owner):
        if str(new_owner):
            return
        name = str(name)
        gone = [item for item in self._items if item[1] == name]
        if not gone:
            return
        self._items = [item for item in self._items if item[1] != name]
        for entry, service, path, _owner in gone:
            emit("item-unregistered", service=service, path=path)
            self.StatusNotifierItemUnregistered(entry)
        self._items_changed()


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    reply = bus.request_name(WATCHER_NAME, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    if reply not in (dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER, dbus.bus.REQUEST_NAME_REPLY_ALREADY_OWNER):
        sys.stderr.write(f"cannot own {WATCHER_NAME}\n")
        return 1
    loop = GLib.MainLoop()
    for signum in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_HIGH, signum, loop.quit)
    emit("ready")
    loop.run()
    del watcher
    return 0


if __name__ == "__main__":
    sys.exit(main())
