#!/usr/bin/python3
"""Prints the accessible tree of one application, a line a node:
depth|role|name|description|actions, |selected for a selected node and
|showing for a table cell on screen.
With --press NAME, runs the press action of the first button of that name
instead. With --focus-events, prints "ready" and then role|name for each
control that takes the focus, until stopped. Exits 1 when the application
(or the button) is not there."""
import sys

import pyatspi


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(index) for index in range(action.nActions)]


def walk(node, depth, lines):
    state = node.getState()
    selected = state.contains(pyatspi.STATE_SELECTED)
    # Whether a cell is on screen: a reader passes over the ones that are not.
    showing = node.getRoleName() == "table cell" and state.contains(pyatspi.STATE_SHOWING)
    lines.append("%d|%s|%s|%s|%s%s%s" % (depth, node.getRoleName(), node.name or "",
                                         node.description or "", ",".join(actions(node)),
                                         "|selected" if selected else "",
                                         "|showing" if showing else ""))
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            walk(child, depth + 1, lines)


def find_button(node, name):
    if node.getRoleName() == "push button" and node.name == name:
        return node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        found = find_button(child, name) if child is not None else None
        if found is not None:
            return found
    return None


def press(app, name):
    button = find_button(app, name)
    if button is None:
        return 1
    action = button.queryAction()
    for index in range(action.nActions):
        if action.getName(index).lower() == "press":
            return 0 if action.doAction(index) else 1
    return 1


def focus_events(wanted):
    def heard(event):
        source = event.source
        try:
            if source.getApplication().name != wanted or not event.detail1:
                return
            print("%s|%s" % (source.getRoleName(), source.name or ""), flush=True)
        except Exception:  # a control that went away while we asked
            pass

    pyatspi.Registry.registerEventListener(heard, "object:state-changed:focused")
    print("ready", flush=True)
    pyatspi.Registry.start()
    return 0


def main():
    wanted = sys.argv[1]
    if len(sys.argv) == 3 and sys.argv[2] == "--focus-events":
        return focus_events(wanted)
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == wanted:
            if len(sys.argv) == 4 and sys.argv[2] == "--press":
                return press(app, sys.argv[3])
            lines = []
            walk(app, 0, lines)
            print("\n".join(lines))
            return 0
    return 1


sys.exit(main())
