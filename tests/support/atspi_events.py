#!/usr/bin/python3
"""Prints the accessibility events of one kind that one program sends, one per line:
event type, the sender's role and name.

usage: atspi_events.py PID EVENT SECONDS   (EVENT as "object:selection-changed")
Prints "listening" once registered, then listens for SECONDS."""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def main():
    pid, kind, seconds = int(sys.argv[1]), sys.argv[2], float(sys.argv[3])

    def heard(event):
        try:
            if event.source.get_process_id() != pid:
                return
            print(f"{event.type}\t{event.source.get_role_name()}\t{event.source.get_name()}", flush=True)
        except GLib.Error:
            pass

    listener = Atspi.EventListener.new(heard)
    listener.register(kind)
    print("listening", flush=True)
    loop = GLib.MainLoop()
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
