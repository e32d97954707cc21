#!/usr/bin/python3
"""Prints the accessible tree of one application, a line a node:
depth|role|name|description. Exits 1 when the application is not there."""
import sys

import pyatspi


def walk(node, depth, lines):
    lines.append("%d|%s|%s|%s" % (depth, node.getRoleName(), node.name or "",
                                  node.description or ""))
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            walk(child, depth + 1, lines)


def main():
    wanted = sys.argv[1]
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == wanted:
            lines = []
            walk(app, 0, lines)
            print("\n".join(lines))
            return 0
    return 1


sys.exit(main())
