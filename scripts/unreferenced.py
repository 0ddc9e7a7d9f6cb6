#!/usr/bin/env python3
"""Lists the functions and fields the engine's headers declare that nothing references.

Indexes every translation unit of a build (its compile_commands.json, tests and benchmarks
included) with clang's c-index-test, collects the functions, methods and fields declared in
headers under Engine/, and prints those no translation unit refers to: one line each,
"path:line: kind name". An override counts as used (the call goes through its base), and so does
a virtual whose name is referenced on any class. Constructors, destructors and conversion
operators are not listed.

The indexer sees no call a template makes through a dependent name, so the rules below count
those members as used, each only while the call it names is still in the tree: the property
tables the class registry takes, the object map's members nlohmann's JSON calls, members of a
class template its own header reaches through a dependent expression. KEPT lists what stays for
another reason, with the reason (vertex fields the GPU reads, the particle bytes takes record,
FMath's float/double pairs, operators called inside googletest's and the standard library's
templates, the other halves of operator pairs). Operators are listed only with --operators:
FMath's templates (Lerp, Abs, Min, Max, Clamp), googletest's EXPECT_* and the standard library's
algorithms and containers call them where the indexer sees no call, so an operator in that list is
only a candidate. To find its callers, remove it and build every target with "-k 0": a
[[deprecated]] mark finds the calls in our own templates, but GCC says nothing of a deprecated
call made inside a system header's macro or template (EXPECT_EQ, std::find). Exits 1 when
something is listed, 0 when nothing is.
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
# A USR may hold "|" (operator|, operator||): it ends where the language field starts.
USR = re.compile(r"\| USR: (.*?) \| lang: ")
# A member of a class template or of one of its specializations.
TEMPLATE_MEMBER_USR = re.compile(r"@S[TP]>|@S@\w+>#")

# Members called from a template through a dependent name: (headers the declaration may be in,
# member names, the file with the call, a pattern of the call that must still match there).
TEMPLATE_CALLS = [
    ("Engine/", r"DeclareProperties", "Engine/World/Public/World/Class.h", r"T::DeclareProperties\b"),
    ("Engine/Core/Public/Core/JsonObjectMap.h", r".*", "/usr/include/nlohmann/json.hpp", r"object->{name}\("),
    ("Engine/Audio/", r"UpdateAudio", "Engine/Audio/Private/AudioComponents.cpp", r"Component->UpdateAudio\(\)"),
    ("Engine/World/Public/World/Subsystem.h", r"GetSubsystem", "Engine/World/Public/World/Subsystem.h", r"GetSubsystem\(StaticClass<T>\(\)\)"),
    (
        "Engine/World/Public/World/World.h",
        r"\w+ByObjectType|OverlapBlockingTestByChannel",
        "Tests/Engine/Physics/WorldQueryTests.cpp",
        r"Q\.{name}\(",
    ),
    ("Engine/Input/Public/Input/Key.h", r"operator\(\)", "Engine/Input/Public/Input/PlayerInput.h", r"FKeyHash>"),
]

# Declarations nothing names that stay all the same: (header pattern, names, why[, a pattern the
# declaration must hold, where one name has several overloads]).
KEPT = [
    ("Engine/Render/Private/RenderDevice.h", r"X|Y|U|V", "a canvas vertex: brace-initialised, read by the GPU"),
    ("Engine/Render/Public/Render/ParticleEmitterInstance.h", r"Flags", "part of a particle's bytes, which takes record"),
    (
        "Engine/Core/Public/Core/MathUtil.h",
        r"FloorToFloat|Sqrt|Cos|Asin|Pow|Exp|IsNearlyEqual|IsNearlyZero|UnwindRadians|FInterpConstantTo",
        "one half of a float/double pair: without it a call made from a template would silently narrow or widen",
    ),
    # Operators googletest's EXPECT_EQ and the standard library's algorithms and containers call
    # inside their templates, and the other half of a pair a type would look lopsided without.
    ("Engine/Core/Public/Core/IntPoint.h", r"operator==", "compared by EXPECT_EQ"),
    ("Engine/Core/Public/Core/IntVector.h", r"operator==", "compared by EXPECT_EQ"),
    (
        "Engine/Core/Public/Core/(Box|Color|Matrix|Quat|Rotator|Transform3f|Vector2D)\\.h",
        r"operator!=",
        "the other half of ==, which EXPECT_EQ calls",
    ),
    (
        "Engine/Core/Public/Core/Color.h",
        r"operator-|operator/",
        "FLinearColor's other halves of + and of * by a number",
        r"operator(-\(const FLinearColor|/\(float)",
    ),
    (
        "Engine/Core/Public/Core/Quat.h",
        r"operator-|operator/",
        "the other halves of + and of * by a number",
        r"operator(-\(const FQuat|/\(double)",
    ),
    (
        "Engine/Core/Public/Core/Vector.h",
        r"operator-|operator/",
        "FVector3f's other halves of + and of * by a number",
        r"FVector3f operator(-\(const FVector3f|/\(float)",
    ),
    (
        "Engine/World/Public/World/WeakObjectPtr.h",
        r"operator==|operator!=",
        "the weak pointer's ==, which std::find and the hashed containers call, and its other half",
        r"\(const (F|T)WeakObjectPtr&",
    ),
    (
        "Engine/World/Public/World/WeakObjectPtr.h",
        r"operator==",
        "without it, a weak pointer compared with nullptr would still compile, through the conversion to a"
        " null weak pointer, and a stale pointer would no longer equal nullptr",
        r"operator==\(std::nullptr_t\)",
    ),
]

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
    parser.add_argument(
        "--operators", action="store_true", help="list unreferenced operators too (candidates only: see above)"
    )
    parser.add_argument("--save", metavar="FILE", help="also write the index to FILE (JSON)")
    parser.add_argument(
        "--load", metavar="FILE", help="read the index from FILE (written by --save) instead of indexing the build"
    )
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


def usr_of(text):
    match = USR.search(text)
    return match.group(1).strip() if match else ""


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
        if line.startswith("[indexEntityReference]"):
            # The referring function may live in std (a std::hash specialization): only the
            # referenced entity's USR decides.
            head = line.split(" | <parent>", 1)[0]
            usr = usr_of(head)
            if usr and not SKIPPED_USR.search(head):
                referenced.add(usr)
            continue
        if not line.startswith("[indexDeclaration]") or SKIPPED_USR.search(line):
            continue
        fields = dict(FIELD.findall("| " + line.split("]: ", 1)[1]))
        kind = KINDS.get(fields.get("kind", "").strip())
        loc = fields.get("loc", "")
        if not kind or not loc.startswith(root):
            continue
        path, line_no = loc[len(root) :].rsplit(":", 2)[:2]
        if fields.get("isImplicit", "0").strip() == "1":
            continue
        usr = usr_of(line)
        if not usr:
            continue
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


def file_text(root, path):
    try:
        with open(path if os.path.isabs(path) else os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def called_from_template(root, path, name, texts):
    """True when a rule of TEMPLATE_CALLS finds the call of this member."""
    for headers, names, caller, call in TEMPLATE_CALLS:
        if not path.startswith(headers) or not re.fullmatch(names, name):
            continue
        if caller not in texts:
            texts[caller] = file_text(root, caller)
        if re.search(call.format(name=re.escape(name)), texts[caller]):
            return True
    return False


def reached_in_own_header(root, path, line_no, name, texts):
    """True when the header calls the template member (after ".", "->", "return" or an operator)
    away from its declaration."""
    if path not in texts:
        texts[path] = file_text(root, path)
    lines = texts[path].splitlines()
    pattern = re.compile(r"((\.|->)\s*|(\breturn|[=(,!&|])\s*)" + re.escape(name) + r"\b")
    return any(pattern.search(line) for i, line in enumerate(lines, 1) if i != line_no)


def kept_here(entry, path, name, text):
    """True when the KEPT entry names this declaration."""
    header, names = entry[0], entry[1]
    held = entry[3] if len(entry) > 3 else None
    return bool(re.fullmatch(header, path) and re.fullmatch(names, name) and (not held or re.search(held, text)))


def index_build(build, root, jobs):
    """(declarations by USR, referenced USRs) of every translation unit of the build."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    declarations = {}
    referenced = set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for unit_declarations, unit_referenced in pool.map(lambda e: index_unit(e, root), entries):
            referenced |= unit_referenced
            for usr, value in unit_declarations.items():
                previous = declarations.get(usr)
                if previous is None or (value[0].endswith(".h") and not previous[0].endswith(".h")):
                    declarations[usr] = value
    return declarations, referenced


def load_index(path):
    with open(path, encoding="utf-8") as f:
        saved = json.load(f)
    return {usr: tuple(value) for usr, value in saved["declarations"].items()}, set(saved["referenced"])


def main():
    args = parse_args()
    root = os.path.abspath(args.root).rstrip("/") + "/"
    if args.load:
        declarations, referenced = load_index(args.load)
    else:
        declarations, referenced = index_build(os.path.abspath(args.build), root, args.jobs)
    if args.save:
        with open(args.save, "w", encoding="utf-8") as f:
            json.dump({"declarations": declarations, "referenced": sorted(referenced)}, f)
    referenced_names = {value[3] for usr, value in declarations.items() if usr in referenced}
    found = []
    texts = {}

    for usr, (path, line_no, kind, name) in declarations.items():
        if usr in referenced or not path.startswith(args.headers) or not path.endswith(".h"):
            continue
        if re.match(r"operator [A-Za-z_]", name):
            continue  # conversions are called implicitly
        if name.startswith("operator") and not args.operators:
            continue
        text = declaration_text(root, path, line_no)
        if re.search(r"=\s*(delete|default)\b", text):
            continue
        if kind == "method" and re.search(r"\b(override|final)\b", text):
            continue  # called through its base
        if kind == "method" and re.search(r"\bvirtual\b", text) and name in referenced_names:
            continue  # called through an override's name
        if called_from_template(root, path, name, texts):
            continue
        if TEMPLATE_MEMBER_USR.search(usr) and reached_in_own_header(root, path, line_no, name, texts):
            continue  # a dependent member access the indexer does not resolve
        if any(kept_here(entry, path, name, text) for entry in KEPT):
            continue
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
