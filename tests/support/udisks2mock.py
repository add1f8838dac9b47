#!/usr/bin/python3
"""A stand-in for the UDisks2 disk service on a private bus.

Usage: udisks2mock.py BUS_ADDRESS MOUNT_BASE

Serves org.freedesktop.UDisks2 with the object manager, Block, Filesystem, Encrypted,
Partition and Drive interfaces. The tests drive it through org.pathwick.UDisks2Mock on
/org/pathwick/UDisks2Mock: Add(path, json), Remove(path), Set(path, interface, json),
Fail(method, error, message), Hang(method), Calls() -> json. Values are JSON: byte strings
("ay") are given as text, lists of them ("aay") as lists of text.
A mount makes MOUNT_BASE/<object name> and answers with it.
"""

import json
import os
import sys

from gi.repository import Gio, GLib

BUS_NAME = "org.freedesktop.UDisks2"
MANAGER = "/org/freedesktop/UDisks2"
PREFIX = "org.freedesktop.UDisks2."

SERVICE_XML = """
<node>
  <interface name="org.freedesktop.DBus.ObjectManager">
    <method name="GetManagedObjects"><arg type="a{oa{sa{sv}}}" direction="out"/></method>
    <signal name="InterfacesAdded"><arg type="o"/><arg type="a{sa{sv}}"/></signal>
    <signal name="InterfacesRemoved"><arg type="o"/><arg type="as"/></signal>
  </interface>
  <interface name="org.freedesktop.UDisks2.Block">
    <property name="Device" type="ay" access="read"/>
    <property name="PreferredDevice" type="ay" access="read"/>
    <property name="Size" type="t" access="read"/>
    <property name="IdUsage" type="s" access="read"/>
    <property name="IdType" type="s" access="read"/>
    <property name="IdLabel" type="s" access="read"/>
    <property name="Drive" type="o" access="read"/>
    <property name="CryptoBackingDevice" type="o" access="read"/>
    <property name="HintIgnore" type="b" access="read"/>
    <property name="HintSystem" type="b" access="read"/>
    <property name="HintName" type="s" access="read"/>
  </interface>
  <interface name="org.freedesktop.UDisks2.Filesystem">
    <property name="MountPoints" type="aay" access="read"/>
    <method name="Mount"><arg type="a{sv}" direction="in"/><arg type="s" direction="out"/></method>
    <method name="Unmount"><arg type="a{sv}" direction="in"/></method>
  </interface>
  <interface name="org.freedesktop.UDisks2.Encrypted">
    <property name="CleartextDevice" type="o" access="read"/>
    <method name="Unlock"><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/></method>
    <method name="Lock"><arg type="a{sv}" direction="in"/></method>
  </interface>
  <interface name="org.freedesktop.UDisks2.Partition">
    <property name="Number" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.UDisks2.Loop">
    <property name="BackingFile" type="ay" access="read"/>
  </interface>
  <interface name="org.freedesktop.UDisks2.Drive">
    <property name="Removable" type="b" access="read"/>
    <property name="MediaRemovable" type="b" access="read"/>
    <property name="Ejectable" type="b" access="read"/>
    <property name="CanPowerOff" type="b" access="read"/>
    <property name="ConnectionBus" type="s" access="read"/>
    <property name="Media" type="s" access="read"/>
    <property name="MediaCompatibility" type="as" access="read"/>
    <property name="Optical" type="b" access="read"/>
    <method name="Eject"><arg type="a{sv}" direction="in"/></method>
    <method name="PowerOff"><arg type="a{sv}" direction="in"/></method>
  </interface>
</node>
"""

CONTROL_XML = """
<node>
  <interface name="org.pathwick.UDisks2Mock">
    <method name="Add"><arg type="s" direction="in"/><arg type="s" direction="in"/></method>
    <method name="Remove"><arg type="s" direction="in"/></method>
    <method name="Set"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/></method>
    <method name="Fail"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/></method>
    <method name="Hang"><arg type="s" direction="in"/></method>
    <method name="Calls"><arg type="s" direction="out"/></method>
  </interface>
</node>
"""

service_info = Gio.DBusNodeInfo.new_for_xml(SERVICE_XML)
control_info = Gio.DBusNodeInfo.new_for_xml(CONTROL_XML)
interfaces = {i.name: i for i in service_info.interfaces}


def to_variant(interface, name, value):
    signature = interfaces[interface].lookup_property(name).signature
    if signature == "ay":
        value = value.encode() + b"\0"
    elif signature == "aay":
        value = [v.encode() + b"\0" for v in value]
    return GLib.Variant(signature, value)


def plain(variant):
    value = variant.unpack()
    return value.decode(errors="replace") if isinstance(value, bytes) else value


class Mock:
    def __init__(self, connection, mount_base):
        self.bus = connection
        self.mount_base = mount_base
        self.objects = {}  # path -> interface -> name -> GLib.Variant
        self.registrations = {}  # path -> [registration ids]
        self.passphrases = {}  # encrypted path -> (passphrase, cleartext json)
        self.failures = {}  # method -> (error, message)
        self.hung = set()
        self.calls = []
        self.held = []  # invocations that never get an answer

    # ---- objects ----

    def add(self, path, spec, emit=True):
        extra = spec.pop("_unlock", None)
        if extra:
            self.passphrases[path] = (extra["passphrase"], extra["cleartext"])
        props = {}
        for short, values in spec.items():
            interface = PREFIX + short
            props[interface] = {k: to_variant(interface, k, v) for k, v in values.items()}
        if path in self.objects:
            self.objects[path].update(props)
        else:
            self.objects[path] = props
        self.register(path, list(props))
        if emit:
            self.bus.emit_signal(None, MANAGER, "org.freedesktop.DBus.ObjectManager", "InterfacesAdded",
                                 GLib.Variant("(oa{sa{sv}})", (path, props)))

    def register(self, path, names):
        for name in names:
            rid = self.bus.register_object(path, interfaces[name], self.method_call, self.get_property, None)
            self.registrations.setdefault(path, []).append(rid)

    def remove(self, path):
        if path not in self.objects:
            return
        names = list(self.objects.pop(path))
        for rid in self.registrations.pop(path, []):
            self.bus.unregister_object(rid)
        self.bus.emit_signal(None, MANAGER, "org.freedesktop.DBus.ObjectManager", "InterfacesRemoved",
                             GLib.Variant("(oas)", (path, names)))

    def set(self, path, interface, values):
        interface = PREFIX + interface
        changed = {k: to_variant(interface, k, v) for k, v in values.items()}
        self.objects[path][interface].update(changed)
        self.bus.emit_signal(None, path, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                             GLib.Variant("(sa{sv}as)", (interface, changed, [])))

    def get_property(self, connection, sender, path, interface, name):
        return self.objects.get(path, {}).get(interface, {}).get(name)

    # ---- the service's methods ----

    def method_call(self, connection, sender, path, interface, method, params, invocation):
        if interface == "org.freedesktop.DBus.ObjectManager":
            self.calls.append({"path": path, "method": method, "args": []})
            if method in self.hung:
                self.held.append(invocation)
                return
            invocation.return_value(GLib.Variant("(a{oa{sa{sv}}})", (self.objects,)))
            return
        args = [plain(params.get_child_value(i)) for i in range(params.n_children())]
        self.calls.append({"path": path, "method": method, "args": args})
        if method in self.hung:
            self.held.append(invocation)
            return
        if method in self.failures:
            error, message = self.failures.pop(method)
            invocation.return_dbus_error(error, message)
            return
        short = interface[len(PREFIX):]
        if short == "Filesystem" and method == "Mount":
            mount_point = os.path.join(self.mount_base, os.path.basename(path))
            os.makedirs(mount_point, exist_ok=True)
            self.set(path, "Filesystem", {"MountPoints": [mount_point]})
            invocation.return_value(GLib.Variant("(s)", (mount_point,)))
        elif short == "Filesystem" and method == "Unmount":
            self.set(path, "Filesystem", {"MountPoints": []})
            invocation.return_value(None)
        elif short == "Encrypted" and method == "Unlock":
            passphrase, cleartext = self.passphrases.get(path, (None, None))
            if args[0] != passphrase:
                device = bytes(self.objects[path][PREFIX + "Block"]["Device"].unpack()).rstrip(b"\0").decode()
                invocation.return_dbus_error(
                    "org.freedesktop.UDisks2.Error.Failed",
                    "Error unlocking %s: Failed to activate device: Incorrect passphrase" % device)
                return
            clear = path + "_clear"
            spec = json.loads(json.dumps(cleartext))
            spec.setdefault("Block", {})["CryptoBackingDevice"] = path
            self.add(clear, spec)
            self.set(path, "Encrypted", {"CleartextDevice": clear})
            invocation.return_value(GLib.Variant("(o)", (clear,)))
        elif short == "Encrypted" and method == "Lock":
            self.remove(path + "_clear")
            invocation.return_value(None)
        elif short == "Drive" and method in ("Eject", "PowerOff"):
            # The medium (or the whole stick) goes, and with it its volumes.
            for block, props in list(self.objects.items()):
                drive = props.get(PREFIX + "Block", {}).get("Drive")
                if drive is not None and drive.unpack() == path:
                    self.remove(block)
            if method == "PowerOff":
                self.remove(path)
            invocation.return_value(None)
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    # ---- the tests' controls ----

    def control_call(self, connection, sender, path, interface, method, params, invocation):
        args = params.unpack()
        if method == "Add":
            self.add(args[0], json.loads(args[1]))
        elif method == "Remove":
            self.remove(args[0])
        elif method == "Set":
            self.set(args[0], args[1], json.loads(args[2]))
        elif method == "Fail":
            self.failures[args[0]] = (args[1], args[2])
        elif method == "Hang":
            self.hung.add(args[0])
        elif method == "Calls":
            invocation.return_value(GLib.Variant("(s)", (json.dumps(self.calls),)))
            return
        invocation.return_value(None)


def main():
    address, mount_base = sys.argv[1], sys.argv[2]
    connection = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    mock = Mock(connection, mount_base)
    connection.register_object(MANAGER, interfaces["org.freedesktop.DBus.ObjectManager"], mock.method_call, None,
                               None)
    connection.register_object("/org/pathwick/UDisks2Mock", control_info.interfaces[0], mock.control_call, None,
                               None)
    loop = GLib.MainLoop()
    # The control name first: once the service's name is there, everything is.
    Gio.bus_own_name_on_connection(connection, "org.pathwick.UDisks2Mock", Gio.BusNameOwnerFlags.NONE, None, None)
    Gio.bus_own_name_on_connection(connection, BUS_NAME, Gio.BusNameOwnerFlags.NONE, None, None)
    loop.run()


if __name__ == "__main__":
    main()
