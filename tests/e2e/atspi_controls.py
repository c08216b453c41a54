#!/usr/bin/python3
"""Reads and drives the controls of one program over AT-SPI.

  atspi_controls.py PID dump
      prints a JSON list of the program's nodes that have a name or a
      description: {"name", "description", "role", "states", "value",
      "actions"}
  atspi_controls.py PID action NAME ACTION
      runs the action (for example "Press" or "Toggle") of the first node
      named NAME
  atspi_controls.py PID set-value NAME VALUE
      sets the value of the first node named NAME (a slider)

pyatspi binds itself to the accessibility bus it finds at import, for the
life of the process, so tests run this short-lived helper with the private
desktop's environment. Exits with 3 when the node or its action is missing.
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


def describe(node):
    entry = {"name": node.name, "description": node.description, "role": node.getRoleName(),
             "states": sorted(pyatspi.stateToString(s) for s in node.getState().getStates()),
             "value": None, "actions": []}
    with contextlib.suppress(Exception):
        entry["value"] = node.queryValue().currentValue
    with contextlib.suppress(Exception):
        action = node.queryAction()
        entry["actions"] = [action.getName(i) for i in range(action.nActions)]
    return entry


def find(app, name):
    for node in walk(app):
        with contextlib.suppress(Exception):
            if node.name == name:
                return node
    return None


def main():
    pid, command = int(sys.argv[1]), sys.argv[2]
    app = application(pid)
    if command == "dump":
        nodes = []
        for node in walk(app):
            with contextlib.suppress(Exception):
                if node.name or node.description:
                    nodes.append(describe(node))
        json.dump(nodes, sys.stdout)
        return 0
    node = find(app, sys.argv[3]) if app is not None else None
    if node is None:
        print(f"no node named {sys.argv[3]!r}", file=sys.stderr)
        return 3
    if command == "action":
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i) == sys.argv[4]:
                action.doAction(i)
                return 0
        print(f"{sys.argv[3]!r} has no action {sys.argv[4]!r}", file=sys.stderr)
        return 3
    if command == "set-value":
        node.queryValue().currentValue = float(sys.argv[4])
        return 0
    print(f"unknown command {command!r}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
