#!/usr/bin/python3
"""Prints the labelled figures of one program as a JSON object
{accessible description: accessible name}, read over AT-SPI.

  atspi_figures.py PID

pyatspi binds itself to the accessibility bus of the session bus it finds at
import, for the life of the Python process; a test that starts a new desktop
per case therefore asks through this short-lived process, started with the
desktop's environment. Prints {} when the program is not registered (yet).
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


def figures(node, found, depth=0):
    if node is None or depth > 40:
        return
    with contextlib.suppress(Exception):
        if node.description:
            found[node.description] = node.name
        for i in range(node.childCount):
            figures(node.getChildAtIndex(i), found, depth + 1)


def main():
    found = {}
    figures(application(int(sys.argv[1])), found)
    json.dump(found, sys.stdout)


if __name__ == "__main__":
    main()
