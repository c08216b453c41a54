#!/usr/bin/python3
"""Reads or presses the named controls of one program over AT-SPI.

  atspi_controls.py PID             prints {accessible name: state} as JSON
  atspi_controls.py PID press NAME  runs the first action of the control
                                    named NAME, prints {"pressed": true|false}

A state is {"role", "checked", "enabled", "description"}; "description" is
what a screen reader reads after the name (Qt gives the tooltip when no
description is set). Like atspi_figures.py this runs as a short-lived
process with the private desktop's environment, because pyatspi binds
itself to one accessibility bus for the life of the Python process.
"""

import contextlib
import json
import sys

import pyatspi


def application(pid):
    root = pyatspi.Registry.getDesktop(0)
    for i in range(root.childCount):
        with contextlib.suppress(Exception):
            app = root.getChildAtIndex(i)
            if app is not None and app.get_process_id() == pid:
                return app
    return None


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    with contextlib.suppress(Exception):
        for i in range(node.childCount):
            yield from walk(node.getChildAtIndex(i), depth + 1)


def controls(app):
    found = {}
    for node in walk(app):
        with contextlib.suppress(Exception):
            if not node.name or node.name in found:
                continue
            states = node.getState()
            found[node.name] = {
                "role": node.getRoleName(),
                "checked": states.contains(pyatspi.STATE_CHECKED),
                "enabled": states.contains(pyatspi.STATE_ENABLED),
                "description": node.description or "",
            }
    return found


def press(app, name):
    for node in walk(app):
        with contextlib.suppress(Exception):
            if node.name == name:
                action = node.queryAction()
                if action.nActions > 0:
                    return bool(action.doAction(0))
    return False


def main():
    app = application(int(sys.argv[1]))
    if app is None:
        json.dump({} if len(sys.argv) < 3 else {"pressed": False}, sys.stdout)
        return
    if len(sys.argv) >= 4 and sys.argv[2] == "press":
        json.dump({"pressed": press(app, sys.argv[3])}, sys.stdout)
    else:
        json.dump(controls(app), sys.stdout)


if __name__ == "__main__":
    main()
