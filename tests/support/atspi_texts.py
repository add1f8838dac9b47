#!/usr/bin/python3
"""Prints what a screen reader reads in one program's windows: role and text, one per line.

usage: atspi_texts.py PID [TIMEOUT_MS]
Waits until the program shows up on the accessibility bus (or the time is up)."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find_application(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except gi.repository.GLib.Error:
            continue
    return None


def walk(node, depth, out):
    if node is None or depth > 40:
        return
    try:
        role = node.get_role_name()
        name = node.get_name() or ""
        count = node.get_child_count()
    except gi.repository.GLib.Error:
        return
    text = ""
    try:
        text = Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))
    except (gi.repository.GLib.Error, TypeError, AttributeError):
        pass
    out.append(f"{role}\t{name}\t{text}")
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except gi.repository.GLib.Error:
            continue
        walk(child, depth + 1, out)


def main():
    pid = int(sys.argv[1])
    deadline = time.monotonic() + (int(sys.argv[2]) if len(sys.argv) > 2 else 10000) / 1000
    app = find_application(pid)
    while app is None and time.monotonic() < deadline:
        time.sleep(0.1)
        app = find_application(pid)
    if app is None:
        print(f"no program with pid {pid} on the accessibility bus", file=sys.stderr)
        return 1
    out = []
    walk(app, 0, out)
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
