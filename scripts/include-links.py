#!/usr/bin/env python3
"""Counts the folder-to-folder include links inside the game (Reelbrawl/).

Each subsystem folder (Reelbrawl/<Subsystem>) and each pure rules folder (Reelbrawl/Rules/<Subsystem>)
is a node. A link A -> B exists when a file in A includes a header that lives in B (an include
"<Subsystem>/X.h" resolves to whichever of the two folders holds X.h). Prints the links found out of
those possible, how many go both ways, and with --list each link with its number of includes.
"""

import argparse
import collections
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def folders(game):
    """Node name -> folder, for the subsystem folders and the rules folders."""
    nodes = {}
    for name in sorted(os.listdir(game)):
        path = os.path.join(game, name)
        if os.path.isdir(path) and name != "Rules":
            nodes[name] = path
    rules = os.path.join(game, "Rules")
    if os.path.isdir(rules):
        for name in sorted(os.listdir(rules)):
            if os.path.isdir(os.path.join(rules, name)):
                nodes["Rules/" + name] = os.path.join(rules, name)
    return nodes


def resolve(game, nodes, include):
    """The node that holds an included header, or None when it is outside the game."""
    for base in (game, os.path.join(game, "Rules")):
        path = os.path.normpath(os.path.join(base, include))
        if os.path.isfile(path):
            for node, folder in nodes.items():
                if os.path.dirname(path) == os.path.normpath(folder):
                    return node
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=".", help="the source tree (default: the current folder)")
    parser.add_argument("--list", action="store_true", help="list every link with its number of includes")
    args = parser.parse_args()
    game = os.path.join(os.path.abspath(args.root), "Reelbrawl")
    if not os.path.isdir(game):
        print(f"include-links: no Reelbrawl/ folder under {args.root}", file=sys.stderr)
        return 2
    nodes = folders(game)
    links = collections.Counter()
    for node, folder in nodes.items():
        for name in os.listdir(folder):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for include in INCLUDE.findall(text):
                target = resolve(game, nodes, include)
                if target and target != node:
                    links[(node, target)] += 1
    possible = len(nodes) * (len(nodes) - 1)
    both = sum(1 for a, b in links if (b, a) in links) // 2
    print(f"{len(nodes)} folders: {len(links)} of {possible} possible links, {both} both ways")
    if args.list:
        for (a, b), count in sorted(links.items()):
            mark = " (both ways)" if (b, a) in links else ""
            print(f"  {a} -> {b}: {count}{mark}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
