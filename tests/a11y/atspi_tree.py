#!/usr/bin/env python3
"""The accessibility tree of a running program, as a screen reader reads it.

    atspi_tree.py gtk-version   the GTK 4 library's version, as "4.18.6"
    atspi_tree.py tree PID      the AT-SPI tree of the program with that
                                process id, as JSON: role, name, description,
                                states, text and children of every node

Reads the tree over AT-SPI (pyatspi) on the session's accessibility bus.
"""

import ctypes
import json
import sys

# A node's text is kept only this long; the page's paragraphs are long.
TEXT_LIMIT = 400
# Each node is read through the bus; the page's tree is far smaller than this.
NODE_LIMIT = 5000


def gtk_version():
    gtk = ctypes.CDLL("libgtk-4.so.1")
    return ".".join(str(part()) for part in (gtk.gtk_get_major_version, gtk.gtk_get_minor_version,
                                             gtk.gtk_get_micro_version))


def tree(pid):
    import pyatspi

    desktop = pyatspi.Registry.getDesktop(0)
    application = next((app for app in desktop if app is not None and app.get_process_id() == pid), None)
    if application is None:
        return None
    count = 0

    def node(accessible):
        nonlocal count
        count += 1
        item = {
            "role": accessible.getRoleName(),
            "name": accessible.name or "",
            "description": accessible.description or "",
            "states": sorted(pyatspi.stateToString(state) for state in accessible.getState().getStates()),
        }
        try:
            text = accessible.queryText()
            item["text"] = text.getText(0, min(text.characterCount, TEXT_LIMIT))
        except NotImplementedError:
            pass
        children = []
        for child in accessible:
            if child is not None and count < NODE_LIMIT:
                children.append(node(child))
        item["children"] = children
        return item

    return node(application)


def main(argv):
    if len(argv) == 2 and argv[1] == "gtk-version":
        print(gtk_version())
        return 0
    if len(argv) == 3 and argv[1] == "tree":
        print(json.dumps(tree(int(argv[2]))))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
