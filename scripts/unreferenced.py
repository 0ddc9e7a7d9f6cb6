#!/usr/bin/env python3
"""Lists the functions and fields the engine's headers declare that nothing references.

Indexes every translation unit of a build (its compile_commands.json, tests and benchmarks
included) with clang's c-index-test, collects the functions, methods and fields declared in
headers under Engine/, and prints those no translation unit refers to: one line each,
"path:line: kind name". An override counts as used (the call goes through its base), and so does
a virtual whose name is referenced on any class. Constructors, destructors and conversion
operators are not listed. Exits 1 when something is listed, 0 when nothing is.
"""

import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

KINDS = {
    "function": "function",
    "c++-instance-method": "method",
    "c++-static-method": "method",
    "field": "field",
}
FIELD = re.compile(r"\| (\w[\w-]*): ([^|]*?)(?= \||$)")
SKIPPED_USR = re.compile(r"USR: c:@N@(std|__gnu_cxx|__cxxabiv1|nlohmann|testing|benchmark|httplib)@")


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build", help="the build folder with compile_commands.json (default: build)")
    parser.add_argument("--jobs", type=int, default=3, help="translation units indexed at once (default: 3)")
    parser.add_argument(
        "--headers",
        default="Engine/",
        help="list declarations in headers under this folder of the source tree (default: Engine/)",
    )
    parser.add_argument("--root", default=".", help="the source tree (default: the current folder)")
    parser.add_argument("--count", action="store_true", help="print only the number found")
    return parser.parse_args()


def index_arguments(entry):
    """The compiler's arguments without the compiler, the output and the dependency files."""
    words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out = []
    skip = False
    for word in words[1:]:
        if skip:
            skip = False
            continue
        if word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if word in ("-c", "-MD", "-MMD") or word.startswith("-Werror"):
            continue
        out.append(word)
    return out


def index_unit(entry, root):
    """(declarations, referenced USRs) of one translation unit."""
    arguments = index_arguments(entry)
    process = subprocess.Popen(
        ["c-index-test", "-index-file"] + arguments,
        cwd=entry["directory"],
        stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL,
        text=True,
        errors="replace",
    )
    declarations = {}
    referenced = set()
    for line in process.stdout:
        if SKIPPED_USR.search(line):
            continue
        if line.startswith("[indexEntityReference]"):
            head = line.split(" | <parent>", 1)[0]
            fields = dict(FIELD.findall(head))
            usr = fields.get("USR")
            if usr:
                referenced.add(usr)
            continue
        if not line.startswith("[indexDeclaration]"):
            continue
        fields = dict(FIELD.findall("| " + line.split("]: ", 1)[1]))
        kind = KINDS.get(fields.get("kind", "").strip())
        loc = fields.get("loc", "")
        if not kind or not loc.startswith(root):
            continue
        path, line_no = loc[len(root) :].rsplit(":", 2)[:2]
        if fields.get("isImplicit", "0").strip() == "1":
            continue
        usr = fields.get("USR", "").strip()
        name = line.split("| name: ", 1)[1].split(" |", 1)[0]
        previous = declarations.get(usr)
        # A header's declaration names the entity; definitions in sources are not references.
        if previous is None or (path.endswith(".h") and not previous[0].endswith(".h")):
            declarations[usr] = (path, int(line_no), kind, name)
    process.wait()
    if process.returncode != 0:
        print(f"warning: c-index-test failed on {entry['file']}", file=sys.stderr)
    return declarations, referenced


def declaration_text(root, path, line_no):
    """The declaration's lines from its name to its end (";" or "{")."""
    try:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
    except OSError:
        return ""
    text = ""
    for line in lines[line_no - 1 : line_no + 5]:
        text += line
        if ";" in line or "{" in line:
            break
    return text


def main():
    args = parse_args()
    build = os.path.abspath(args.build)
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    root = os.path.abspath(args.root).rstrip("/") + "/"
    declarations = {}
    referenced = set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for unit_declarations, unit_referenced in pool.map(lambda e: index_unit(e, root), entries):
            referenced |= unit_referenced
            for usr, value in unit_declarations.items():
                previous = declarations.get(usr)
                if previous is None or (value[0].endswith(".h") and not previous[0].endswith(".h")):
                    declarations[usr] = value
    referenced_names = {value[3] for usr, value in declarations.items() if usr in referenced}
    found = []
    for usr, (path, line_no, kind, name) in declarations.items():
        if usr in referenced or not path.startswith(args.headers) or not path.endswith(".h"):
            continue
        if re.match(r"operator [A-Za-z_]", name):
            continue  # conversions are called implicitly
        text = declaration_text(root, path, line_no)
        if re.search(r"=\s*(delete|default)\b", text):
            continue
        if kind == "method" and re.search(r"\b(override|final)\b", text):
            continue  # called through its base
        if kind == "method" and re.search(r"\bvirtual\b", text) and name in referenced_names:
            continue  # called through an override's name
        found.append((path, line_no, kind, name))
    found.sort()
    if args.count:
        print(len(found))
    else:
        for path, line_no, kind, name in found:
            print(f"{path}:{line_no}: {kind} {name}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
