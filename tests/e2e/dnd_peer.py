#!/usr/bin/python3
"""A GTK 3 window that takes part in X drag and drop the way a file manager
does, for the shelf tests. It prints one JSON object a line on stdout.

  dnd_peer.py source X Y LIST_FILE
      A window at (X, Y) whose label can be dragged; the drag offers
      text/uri-list with the bytes of LIST_FILE as they stand, and copy,
      move and link. Prints {"event": "ready"} once mapped and
      {"event": "drag-end"} when a drag ends.

  dnd_peer.py target X Y ACTION
      A window at (X, Y) that takes drops of files, answering ACTION (copy
      or move) while a drag is over it. On a drop it fetches every form it
      knows that the drag offers and prints
      {"event": "drop", "action": ..., "offered": [...], "data": {form: text}}.

Run with Debian's /usr/bin/python3 (python3-gi, gir1.2-gtk-3.0).
"""

import json
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

FORMS = ["text/uri-list", "x-special/gnome-copied-files", "application/x-kde-cutselection"]
ACTIONS = {"copy": Gdk.DragAction.COPY, "move": Gdk.DragAction.MOVE}
SIZE = (240, 160)


def emit(**event):
    print(json.dumps(event), flush=True)


def action_name(action):
    for name, value in ACTIONS.items():
        if action == value:
            return name
    return "link" if action == Gdk.DragAction.LINK else str(int(action))


def window(title, x, y, text):
    win = Gtk.Window(title=title)
    win.set_default_size(*SIZE)
    win.move(x, y)
    win.connect("destroy", Gtk.main_quit)
    win.connect("map-event", lambda *_: emit(event="ready"))
    box = Gtk.EventBox()
    box.add(Gtk.Label(label=text))
    win.add(box)
    return win, box


def source(x, y, list_file):
    with open(list_file, "rb") as f:
        payload = f.read()
    win, box = window("Shelf test source", x, y, "files")
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [Gtk.TargetEntry.new("text/uri-list", 0, 0)],
                        Gdk.DragAction.COPY | Gdk.DragAction.MOVE | Gdk.DragAction.LINK)

    def data_get(_widget, _context, selection, _info, _time):
        selection.set(selection.get_target(), 8, payload)

    box.connect("drag-data-get", data_get)
    box.connect("drag-end", lambda *_: emit(event="drag-end"))
    win.show_all()


def target(x, y, action):
    wanted = ACTIONS[action]
    win, box = window("Shelf test target", x, y, "drop here")
    box.drag_dest_set(0, [], 0)
    box.drag_dest_set_target_list(Gtk.TargetList.new([Gtk.TargetEntry.new(form, 0, 0) for form in FORMS]))
    state = {}

    def motion(_widget, context, _x, _y, time):
        Gdk.drag_status(context, wanted, time)
        return True

    def fetch_next(widget, context, time):
        if state["pending"]:
            widget.drag_get_data(context, Gdk.Atom.intern(state["pending"].pop(0), False), time)
            return
        Gtk.drag_finish(context, True, False, time)
        emit(event="drop", action=action_name(context.get_selected_action()), offered=state["offered"],
             data=state["data"])

    def drop(widget, context, _x, _y, time):
        offered = [target.name() for target in context.list_targets()]
        state.update(offered=offered, pending=[form for form in FORMS if form in offered], data={})
        fetch_next(widget, context, time)
        return True

    def received(widget, context, _x, _y, selection, _info, time):
        raw = selection.get_data()
        state["data"][selection.get_target().name()] = bytes(raw).decode("utf-8", "replace") if raw else None
        fetch_next(widget, context, time)

    box.connect("drag-motion", motion)
    box.connect("drag-drop", drop)
    box.connect("drag-data-received", received)
    win.show_all()


def main():
    mode, x, y, arg = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    if mode == "source":
        source(x, y, arg)
    else:
        target(x, y, arg)
    Gtk.main()


if __name__ == "__main__":
    main()
