#!/usr/bin/python3
"""Prints what a screen reader finds on the shelf of one program, read over
AT-SPI, as a JSON object:

  {"list": [x, y, width, height] or null,
   "items": [{"name": ..., "description": ..., "extents": [x, y, w, h]}, ...]}

  atspi_shelf.py PID [--count]

The shelf is the list named "Shelf"; its items are in shelf order. With
--count, "items" is the number of items only. Short-lived for the same
reason as atspi_figures.py.
"""

import contextlib
import json
import sys

import pyatspi

from atspi_figures import application


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return [e.x, e.y, e.width, e.height]


def find_list(node, depth=0):
    if node is None or depth > 40:
        return None
    with contextlib.suppress(Exception):
        if node.getRole() == pyatspi.ROLE_LIST and node.name == "Shelf":
            return node
        for i in range(node.childCount):
            found = find_list(node.getChildAtIndex(i), depth + 1)
            if found is not None:
                return found
    return None


def main():
    shelf = find_list(application(int(sys.argv[1])))
    result = {"list": None, "items": 0 if "--count" in sys.argv else []}
    if shelf is not None:
        result["list"] = extents(shelf)
        items = [shelf.getChildAtIndex(i) for i in range(shelf.childCount)]
        items = [item for item in items if item is not None and item.getRole() == pyatspi.ROLE_LIST_ITEM]
        if "--count" in sys.argv:
            result["items"] = len(items)
        else:
            result["items"] = [{"name": item.name, "description": item.description, "extents": extents(item)}
                               for item in items]
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()
