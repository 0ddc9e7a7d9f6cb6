#!/usr/bin/env python3
"""Mutation testing for the tree: see `scripts/mutants.sh --help`."""

import argparse
import hashlib
import json
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HELP = """\
usage: scripts/mutants.sh --label LABEL [options] FILE...
       scripts/mutants.sh --label LABEL --since COMMIT [options] [FILE...]

Makes one-line mutants of the stated numbers and comparisons in the given source files, builds
each one alone in a private copy of the tree, runs the tests of one CTest label against it and
prints the mutants no test noticed (the survivors) with file:line.

Mutants, one per site:
  number    a decimal literal scaled (floats by 1.25) or shifted (integers by +1); integers 0 and
            1, float zeros, hex and octal literals are left alone
  compare   `<` and `<=` swapped, `>` and `>=` swapped (binary operators written with spaces)
  drop      one term of an `&&` or `||` chain on the line dropped
Lines holding a comment "mutants: skip" are left alone, and so is every line between comments
"mutants: off" and "mutants: on": a maintainer marks this way numbers not worth pinning (say why
on the same line). Preprocessor lines and static_assert lines are never mutated.

How: the tree (tracked and untracked files, not ignored ones) is copied into WORKDIR, once per
job, each with a build folder of its own. The label's tests run once on a copy built with line
coverage for the given files; a mutant then runs only the tests that executed its line (lines
without code, such as table rows, take the tests that executed anything in the file; headers take
the whole label), quickest and most recent killers first, stopping at the first failure. A mutant
that no test executes is a survivor at once; one that compiles to the same object code as the
original is "equivalent" and not counted. Tests that fail before any mutant are left out (and
listed, their output kept in WORKDIR/broken/). The given files are never touched: mutants live in
WORKDIR's copies, each put back before the next one. Copies and builds stay in WORKDIR, so a second run only rebuilds what changed.

options:
  -l, --label LABEL   the CTest label whose tests judge the mutants (required)
  --since COMMIT      mutate only the lines added or changed since COMMIT (committed or not); without
                      FILEs, every changed source file outside Tests/ and bench/
  -j, --jobs N        mutants built and tested at once (default 4; each job has its own copy)
  --timeout S         time limit per test in seconds (default: 5 times its time without mutants,
                      at least 30); a test over its limit kills the mutant
  --slow S            leave out tests that take longer than S seconds without mutants (default 5;
                      0 keeps every test): the few end-to-end window runs, which would otherwise
                      dominate the time of every mutant in code that each test runs; they are listed
  --both-ways         also scale floats by 0.8 and shift integers by -1 (twice the mutants)
  --survivors REPORT  judge again only the survivors listed in an earlier run's report (its files
                      unchanged since; without FILEs, the files of those survivors): the run
                      after pinning tests
  --list              print each mutant and its changed line, and exit without building
  --workdir DIR       private copies, builds and reports (default: build-mutants/ in the tree)
  -h, --help          this text

Prints one line per mutant as it finishes, then the survivors and a count per kind; the whole
report is also written to WORKDIR/report.txt, one mutant a line (file:line:col, verdict, mutant,
detail, separated by tabs). Exit status 0 when the run completed (survivors or
not), 1 when it could not run (bad arguments, a failing build of the unchanged tree), 130 when
interrupted.

  scripts/mutants.sh --label game Reelbrawl/SetPieces/RBLBarrel.cpp
  scripts/mutants.sh --label game Reelbrawl/SetPieces/*.cpp
  scripts/mutants.sh --label engine --since main
"""

VERSION = "1"


def fail(message):
    print("mutants: " + message, file=sys.stderr)
    sys.exit(1)


# ---------------------------------------------------------------------------------------------
# Lexing: enough C++ to tell code from comments, strings and preprocessor lines.

OPERATORS = sorted(
    """<=> <<= >>= ... ->* :: -> ++ -- << >> <= >= == != && || += -= *= /= %= &= |= ^= .*
    ( ) [ ] { } ; , ? : = < > + - * / % & | ^ ! ~ . #""".split(),
    key=len,
    reverse=True,
)
ASSIGNMENTS = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="}
SEPARATORS = ASSIGNMENTS | {";", ",", "?", ":", "return", "co_return", "throw", "case"}
RAW_PREFIXES = {"R", "LR", "uR", "UR", "u8R"}


class Token:
    __slots__ = ("kind", "text", "line", "col", "end")

    def __init__(self, kind, text, line, col, end):
        self.kind, self.text, self.line, self.col, self.end = kind, text, line, col, end


def lex(text):
    """Returns (tokens, comments by line, preprocessor line numbers); lines count from 1."""
    tokens, comments, preproc = [], {}, set()
    line_starts = [0]
    for m in re.finditer("\n", text):
        line_starts.append(m.end())

    def where(offset):
        lo, hi = 0, len(line_starts) - 1
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if line_starts[mid] <= offset:
                lo = mid
            else:
                hi = mid - 1
        return lo + 1, offset - line_starts[lo]

    def add_comment(start, end):
        first, _ = where(start)
        last, _ = where(max(start, end - 1))
        for n in range(first, last + 1):
            comments.setdefault(n, []).append(text[start:end])

    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            at_line_start = True
            i += 1
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if c == "#" and at_line_start:
            start = i
            while i < n:
                j = text.find("\n", i)
                j = n if j < 0 else j
                k = text.find("//", i, j)
                if k >= 0:
                    add_comment(k, j)
                    i = j
                    break
                if text[i:j].rstrip().endswith("\\"):
                    i = j + 1
                    continue
                i = j
                break
            first, _ = where(start)
            last, _ = where(max(start, i - 1))
            preproc.update(range(first, last + 1))
            continue
        at_line_start = False
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            add_comment(i, j)
            i = j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            add_comment(i, j)
            i = j
            continue
        start = i
        if c.isalpha() or c == "_":
            while i < n and (text[i].isalnum() or text[i] == "_"):
                i += 1
            word = text[start:i]
            if i < n and text[i] == '"' and word in RAW_PREFIXES:
                m = re.compile(r'"([^()\\ ]{0,16})\(').match(text, i)
                if m:
                    close = ")" + m.group(1) + '"'
                    j = text.find(close, m.end())
                    i = n if j < 0 else j + len(close)
                    tokens.append(Token("string", text[start:i], *where(start), 0))
                    continue
            if i < n and text[i] in "\"'" and word in ("L", "u", "U", "u8"):
                i = skip_quoted(text, i)
                tokens.append(Token("string", text[start:i], *where(start), 0))
                continue
            tokens.append(Token("ident", word, *where(start), 0))
            continue
        if c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            i += 1
            while i < n:
                d = text[i]
                if d in "eEpP" and i + 1 < n and text[i + 1] in "+-":
                    i += 2
                elif d.isalnum() or d in "_.":
                    i += 1
                elif d == "'" and i + 1 < n and text[i + 1].isalnum():
                    i += 1
                else:
                    break
            tokens.append(Token("number", text[start:i], *where(start), 0))
            continue
        if c in "\"'":
            i = skip_quoted(text, i)
            tokens.append(Token("string", text[start:i], *where(start), 0))
            continue
        for op in OPERATORS:
            if text.startswith(op, i):
                i += len(op)
                break
        else:
            i += 1
        tokens.append(Token("op", text[start:i], *where(start), 0))
    for t in tokens:
        t.end = t.col + len(t.text) if "\n" not in t.text else t.col + len(t.text.split("\n")[0])
    return tokens, comments, preproc


def skip_quoted(text, i):
    quote, i, n = text[i], i + 1, len(text)
    while i < n and text[i] != quote and text[i] != "\n":
        i += 2 if text[i] == "\\" else 1
    return min(i + 1, n)


# ---------------------------------------------------------------------------------------------
# Mutants.


class Mutant:
    __slots__ = ("file", "line", "col", "end", "replacement", "kind", "what", "id")

    def __init__(self, file, line, col, end, replacement, kind, what):
        self.file, self.line, self.col, self.end = file, line, col, end
        self.replacement, self.kind, self.what = replacement, kind, what
        self.id = 0

    def where(self):
        return "%s:%d" % (self.file, self.line)

    def apply(self, lines):
        """Returns the file's lines with this mutant applied (lines keep their ends)."""
        out = list(lines)
        text = out[self.line - 1]
        out[self.line - 1] = text[: self.col] + self.replacement + text[self.end :]
        return out


def format_float(value, suffix):
    for digits in range(6, 18):
        s = "%.*g" % (digits, value)
        if float(s) == value or digits == 17:
            break
    if "e" in s:
        mantissa, exponent = s.split("e")
        if "." not in mantissa:
            mantissa += ".0"
        s = mantissa + "e" + exponent
    elif "." not in s:
        s += ".0"
    return s + suffix


def number_mutants(text, both_ways):
    """Returns [(replacement, description)] for a literal, or [] when it is left alone."""
    clean = text.replace("'", "")
    m = re.fullmatch(r"([1-9][0-9]*|0)([uUlL]*)", clean)
    if m:
        value = int(m.group(1))
        if value in (0, 1):
            return []
        out = [(str(value + 1) + m.group(2), "+1")]
        if both_ways:
            out.append((str(value - 1) + m.group(2), "-1"))
        return out
    m = re.fullmatch(r"((?:[0-9]+\.[0-9]*|\.[0-9]+|[0-9]+)(?:[eE][+-]?[0-9]+)?)([fFlL]?)", clean)
    if not m or not re.search(r"[.eE]", m.group(1)):
        return []
    value = float(m.group(1))
    if value == 0.0:
        return []
    out = [(format_float(value * 1.25, m.group(2)), "x1.25")]
    if both_ways:
        out.append((format_float(value * 0.8, m.group(2)), "x0.8"))
    return out


def spaced(line_text, token):
    before = line_text[token.col - 1] if token.col > 0 else " "
    after = line_text[token.end] if token.end < len(line_text.rstrip("\r\n")) else " "
    return before.isspace() and after.isspace()


def term_drops(line_tokens, line_text):
    """Mutants' (col, end, what) spans that drop one term of an && / || chain on one line."""
    spans = []

    def is_logic(t, op):
        return t.kind == "op" and t.text == op and spaced(line_text, t)

    def split(items, op):
        parts, current = [], []
        for item in items:
            if isinstance(item, Token) and is_logic(item, op):
                parts.append(current)
                current = []
            else:
                current.append(item)
        parts.append(current)
        return parts

    def first_col(item):
        return item.col if isinstance(item, Token) else item[0].col

    def last_end(item):
        return item.end if isinstance(item, Token) else item[1].end

    def region_bounds(items):
        return first_col(items[0]), last_end(items[-1])

    def drops(items, op):
        parts = split(items, op)
        if len(parts) < 2:
            return parts
        nonempty = [p for p in parts if p]
        if not nonempty:
            return parts
        for k, part in enumerate(parts):
            if not part:
                continue
            col, end = region_bounds(part)
            if k + 1 < len(parts):
                nxt = parts[k + 1]
                cut_end = first_col(nxt[0]) if nxt else len(line_text.rstrip("\r\n"))
                spans.append((col, cut_end, part_text(col, end)))
            else:
                prev = parts[k - 1]
                cut_start = last_end(prev[-1]) if prev else len(line_text) - len(line_text.lstrip())
                spans.append((cut_start, end, part_text(col, end)))
        return parts

    def part_text(col, end):
        s = line_text[col:end].strip()
        return s if len(s) <= 40 else s[:37] + "..."

    def regions(items):
        region = []
        for item in items + [None]:
            if item is None or (isinstance(item, Token) and item.text in SEPARATORS):
                if region:
                    for part in drops(region, "||"):
                        if part:
                            drops(part, "&&")
                region = []
            else:
                region.append(item)

    closers = {")": "(", "]": "[", "}": "{"}
    stack = [[]]
    opens = []
    for t in line_tokens:
        if t.kind == "op" and t.text in "([{":
            stack.append([])
            opens.append(t)
        elif t.kind == "op" and t.text in closers:
            if opens and opens[-1].text == closers[t.text]:
                inner = stack.pop()
                regions(inner)
                stack[-1].append((opens.pop(), t))
            else:
                # A bracket opened on an earlier line closes here: what came before is one region.
                regions(stack[0])
                stack = [[]]
                opens = []
        else:
            stack[-1].append(t)
    for items in stack:
        regions(items)
    return spans


def mutants_of(path, rel, wanted_lines, both_ways):
    """Every mutant of one file, in line order, and the number of lines skipped by a marker."""
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    lines = text.splitlines(keepends=True)
    tokens, comments, preproc = lex(text)
    skipped = set()
    off = False
    for n in range(1, len(lines) + 1):
        notes = " ".join(comments.get(n, []))
        if "mutants: off" in notes:
            off = True
        if off or "mutants: skip" in notes:
            skipped.add(n)
        if "mutants: on" in notes:
            off = False
    by_line = {}
    for t in tokens:
        by_line.setdefault(t.line, []).append(t)
    out = []
    marked = 0
    for n in sorted(by_line):
        if wanted_lines is not None and n not in wanted_lines:
            continue
        if n in preproc:
            continue
        line_tokens = by_line[n]
        if any(t.kind == "ident" and t.text == "static_assert" for t in line_tokens):
            continue
        line_text = lines[n - 1]
        found = []
        for t in line_tokens:
            if t.kind == "number":
                for replacement, how in number_mutants(t.text, both_ways):
                    found.append(Mutant(rel, n, t.col, t.end, replacement, "number",
                                        "%s -> %s (%s)" % (t.text, replacement, how)))
            elif t.kind == "op" and t.text in ("<", "<=", ">", ">=") and spaced(line_text, t):
                swap = {"<": "<=", "<=": "<", ">": ">=", ">=": ">"}[t.text]
                found.append(Mutant(rel, n, t.col, t.end, swap, "compare", "%s -> %s" % (t.text, swap)))
        for col, end, what in term_drops(line_tokens, line_text):
            found.append(Mutant(rel, n, col, end, "", "drop", "drop `%s`" % what))
        if found and n in skipped:
            marked += 1
            continue
        out.extend(sorted(found, key=lambda m: m.col))
    return out, marked


# ---------------------------------------------------------------------------------------------
# The private trees.


def run(cmd, cwd=None, env=None, quiet=True, timeout=None):
    return subprocess.run(cmd, cwd=cwd, env=env, timeout=timeout, text=True, errors="replace",
                          stdout=subprocess.PIPE if quiet else None,
                          stderr=subprocess.STDOUT if quiet else None)


def tree_files(root, workdir):
    out = run(["git", "ls-files", "-co", "--exclude-standard", "-z"], cwd=root).stdout
    rel_work = os.path.relpath(workdir, root)
    files = []
    for f in out.split("\0"):
        if not f or (not rel_work.startswith("..") and (f + "/").startswith(rel_work + "/")):
            continue
        if os.path.isfile(os.path.join(root, f)) or os.path.islink(os.path.join(root, f)):
            files.append(f)
    return files


def sync_tree(root, dest, files):
    """Makes dest hold exactly files, copying only what differs (a copy gets a fresh time)."""
    wanted = set(files)
    for dirpath, dirnames, filenames in os.walk(dest):
        if dirpath == dest:
            # The copy's own build folder lives inside it, as build/ does in the tree.
            dirnames[:] = [d for d in dirnames if d != "build"]
        for name in filenames:
            rel = os.path.relpath(os.path.join(dirpath, name), dest)
            if rel not in wanted:
                os.unlink(os.path.join(dirpath, name))
    for f in files:
        src, dst = os.path.join(root, f), os.path.join(dest, f)
        if os.path.islink(src):
            if os.path.islink(dst) and os.readlink(dst) == os.readlink(src):
                continue
            if os.path.lexists(dst):
                os.unlink(dst)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            os.symlink(os.readlink(src), dst)
            continue
        with open(src, "rb") as fh:
            data = fh.read()
        if os.path.isfile(dst) and not os.path.islink(dst):
            with open(dst, "rb") as fh:
                if fh.read() == data:
                    continue
        elif os.path.lexists(dst):
            os.unlink(dst)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        with open(dst, "wb") as fh:
            fh.write(data)
        shutil.copymode(src, dst)


def tree_digest(root, files):
    h = hashlib.sha1()
    for f in sorted(files):
        h.update(f.encode() + b"\0")
        p = os.path.join(root, f)
        if os.path.isfile(p):
            with open(p, "rb") as fh:
                h.update(hashlib.sha1(fh.read()).digest())
    return h.hexdigest()


def build_env(src, readonly=False):
    env = dict(os.environ)
    env["CCACHE_BASEDIR"] = src
    env["CCACHE_NOHASHDIR"] = "1"
    if readonly:
        env["CCACHE_READONLY"] = "1"
    return env


def configure(src, build, extra, env):
    if os.path.isfile(os.path.join(build, "build.ninja")):
        return
    r = run(["cmake", "-S", src, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo"] + extra, env=env)
    if r.returncode != 0:
        fail("cmake failed in %s:\n%s" % (build, r.stdout[-4000:]))


class Done:
    def __init__(self, returncode, stdout):
        self.returncode, self.stdout = returncode, stdout


def ninja(build, targets, env, jobs):
    code, out = RUNNER.call(["ninja", "-C", build, "-j", str(jobs)] + list(targets), None, env, None)
    return Done(1 if code is None else code, out)


def objects_of(build, src, rel_files):
    """Maps each given source (relative) to its object path relative to the build folder."""
    path = os.path.join(build, "compile_commands.json")
    out = {}
    if not os.path.isfile(path):
        return out
    wanted = {os.path.join(src, f): f for f in rel_files}
    with open(path) as fh:
        for entry in json.load(fh):
            f = wanted.get(os.path.normpath(entry["file"]))
            if f is None:
                continue
            m = re.search(r"(?:^|\s)-o\s+(\S+)", entry["command"])
            if m:
                out[f] = m.group(1)
    return out


def stripped_digest(path):
    with tempfile.NamedTemporaryFile(suffix=".o") as tmp:
        r = run(["objcopy", "--strip-debug", "--remove-section=.comment", path, tmp.name])
        if r.returncode != 0:
            return None
        with open(tmp.name, "rb") as fh:
            return hashlib.sha1(fh.read()).hexdigest()


# ---------------------------------------------------------------------------------------------
# Tests, run as CTest would run them.


class Test:
    def __init__(self, entry):
        self.name = entry["name"]
        self.command = entry.get("command") or []
        props = {p["name"]: p["value"] for p in entry.get("properties", [])}
        self.labels = props.get("LABELS", [])
        self.cwd = props.get("WORKING_DIRECTORY")
        self.env = {}
        for kv in props.get("ENVIRONMENT", []):
            k, _, v = kv.partition("=")
            self.env[k] = v
        self.will_fail = bool(props.get("WILL_FAIL", False))
        self.timeout = float(props["TIMEOUT"]) if "TIMEOUT" in props else None
        self.pass_re = [re.compile(r) for r in props.get("PASS_REGULAR_EXPRESSION", [])]
        self.fail_re = [re.compile(r) for r in props.get("FAIL_REGULAR_EXPRESSION", [])]
        self.skip_re = [re.compile(r) for r in props.get("SKIP_REGULAR_EXPRESSION", [])]
        self.skip_code = props.get("SKIP_RETURN_CODE")
        self.seconds = 1.0
        self.kills = 0

    def program(self):
        """The build's program this test runs directly, or None (a shell, cmake)."""
        if self.command and "/build/" in self.command[0]:
            return os.path.basename(self.command[0])
        return None


class Runner:
    """Runs tests in process groups it can end; stop() ends every one still running."""

    def __init__(self):
        self.lock = threading.Lock()
        self.running = set()
        self.stopped = False

    def stop(self):
        with self.lock:
            self.stopped = True
            running = list(self.running)
        # An interrupt first, so that ninja ends the compilers it started in groups of their own.
        for p in running:
            try:
                os.killpg(p.pid, signal.SIGINT)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 3.0
        for p in running:
            try:
                p.wait(max(0.0, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                pass
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def call(self, cmd, cwd, env, timeout):
        """Returns (exit code or None on time-out, output)."""
        with self.lock:
            if self.stopped:
                raise KeyboardInterrupt
            p = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 stdin=subprocess.DEVNULL, start_new_session=True)
            self.running.add(p)
        try:
            out, _ = p.communicate(timeout=timeout)
            code = p.returncode
        except subprocess.TimeoutExpired:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            out, _ = p.communicate()
            code = None
        finally:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            with self.lock:
                self.running.discard(p)
        if self.stopped:
            raise KeyboardInterrupt
        return code, out.decode("utf-8", "replace")

    def test(self, test, moves, timeout, extra_env=None, keep=None):
        """Returns ("pass", "fail", "timeout" or "skip", seconds); moves: (from, to) folder pairs. With
        keep, a failing or timed-out test's output is written to that file."""

        def moved(text):
            for a, b in moves:
                text = text.replace(a, b)
            return text

        cmd = [moved(c) for c in test.command]
        cwd = moved(test.cwd or os.path.dirname(test.command[0]))
        env = dict(os.environ)
        env.update({k: moved(v) for k, v in test.env.items()})
        if extra_env:
            env.update(extra_env)
        limit = test.timeout if test.timeout else timeout
        start = time.monotonic()
        try:
            code, out = self.call(cmd, cwd, env, limit)
        except FileNotFoundError as e:
            if keep:
                keep_output(keep, cmd, cwd, "not started", str(e))
            return "fail", 0.0
        seconds = time.monotonic() - start
        if code is None:
            if keep:
                keep_output(keep, cmd, cwd, None, out)
            return "timeout", seconds
        if test.skip_re and any(r.search(out) for r in test.skip_re):
            return "skip", seconds
        if test.skip_code is not None and code == int(test.skip_code):
            return "skip", seconds
        if test.pass_re:
            ok = any(r.search(out) for r in test.pass_re)
        else:
            ok = code == 0
        if test.fail_re and any(r.search(out) for r in test.fail_re):
            ok = False
        if test.will_fail:
            ok = not ok
        if keep and not ok:
            keep_output(keep, cmd, cwd, code, out)
        return ("pass" if ok else "fail"), seconds


def safe_name(name):
    return re.sub(r"[^A-Za-z0-9_.-]+", "_", name)[:150]


def keep_output(path, cmd, cwd, code, out):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as fh:
        fh.write("command: %s\ncwd: %s\nexit: %s\n\n" % (" ".join(cmd), cwd,
                                                        "time limit" if code is None else code))
        fh.write(out[-20000:])


RUNNER = Runner()


def list_tests(build):
    r = run(["ctest", "--test-dir", build, "--show-only=json-v1"])
    if r.returncode != 0:
        fail("ctest could not list the tests in %s:\n%s" % (build, r.stdout[-2000:]))
    return [Test(e) for e in json.loads(r.stdout).get("tests", [])]


# ---------------------------------------------------------------------------------------------
# Coverage: which tests execute which lines of the files under mutation.

WRAPPER = """#!/bin/sh
# The compiler launcher of the private copies. Test programs are told where their fixtures are in
# the tree itself (%(root)s), so a copy compiles them to the same objects as the tree's own
# build and ccache serves them. The files listed in %(list)s are compiled
# with line coverage and without optimisation, the rest through ccache.
src=""
prev=""
n=$#
for a in "$@"; do
    case "$a" in
    -DRBL_SOURCE_DIR=*|-DRBL_TEST_DIR=*)
        a=$(printf '%%s' "$a" | sed 's|%(work)s/[^/"]*|%(root)s|') ;;
    esac
    [ "$prev" = "-c" ] && src="$a"
    prev="$a"
    set -- "$@" "$a"
done
shift $n
if [ -n "$src" ] && [ -f "%(list)s" ] && grep -qxF "$src" "%(list)s"; then
    exec "$@" -O0 --coverage
fi
if command -v ccache >/dev/null; then
    exec ccache "$@"
fi
exec "$@"
"""


def gcov_lines(gcda_files):
    """Maps source path -> {line: count} for the given .gcda files (their .gcno beside them)."""
    out = {}
    if not gcda_files:
        return out
    r = subprocess.run(["gcov", "--json-format", "--stdout"] + gcda_files, cwd=os.path.dirname(gcda_files[0]),
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, errors="replace")
    decoder = json.JSONDecoder()
    text, i = r.stdout, 0
    while True:
        while i < len(text) and text[i].isspace():
            i += 1
        if i >= len(text):
            break
        try:
            doc, i = decoder.raw_decode(text, i)
        except json.JSONDecodeError:
            break
        for f in doc.get("files", []):
            lines = out.setdefault(os.path.normpath(f["file"]), {})
            for ln in f.get("lines", []):
                lines[ln["line_number"]] = lines.get(ln["line_number"], 0) + ln["count"]
    return out


# ---------------------------------------------------------------------------------------------
# The run.


class Result:
    def __init__(self, mutant, verdict, detail=""):
        self.mutant, self.verdict, self.detail = mutant, verdict, detail


def main():
    class Parser(argparse.ArgumentParser):
        def error(self, message):
            fail(message + " (see scripts/mutants.sh --help)")

    parser = Parser(prog="mutants", add_help=False, usage=argparse.SUPPRESS)
    parser.add_argument("-h", "--help", action="store_true")
    parser.add_argument("-l", "--label")
    parser.add_argument("--since")
    parser.add_argument("-j", "--jobs", type=int, default=4)
    parser.add_argument("--timeout", type=float)
    parser.add_argument("--both-ways", action="store_true")
    parser.add_argument("--slow", type=float, default=5.0)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--survivors")
    parser.add_argument("--workdir")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    if args.help:
        print(HELP, end="")
        return 0
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if not os.environ.get("RBL_VENDOR_DIR"):
        # The copies lie outside the checkout, where the headset runtime's tarball is not found.
        r = run(["bash", os.path.join(root, "scripts", "monado.sh"), "--print-vendor"])
        if r.returncode == 0 and r.stdout.strip():
            os.environ["RBL_VENDOR_DIR"] = r.stdout.strip().splitlines()[-1]
    if not args.label and not args.list:
        fail("--label is required (engine, engine-render, game, locations, takes, runs, score, cinema)")
    if args.jobs < 1:
        fail("--jobs must be at least 1")
    again = None
    if args.survivors:
        again = set()
        try:
            with open(args.survivors, encoding="utf-8", errors="replace") as fh:
                for line in fh:
                    parts = line.rstrip("\n").split("\t")
                    if len(parts) >= 3 and parts[1] in ("survived", "uncovered"):
                        again.add((parts[0], parts[2]))
        except OSError as e:
            fail("cannot read %s: %s" % (args.survivors, e.strerror))
    if not args.files and not args.since and again is None:
        fail("name the source files to mutate, or --since COMMIT (see --help)")

    files = []
    for f in args.files:
        p = os.path.abspath(f) if os.path.isabs(f) else os.path.abspath(os.path.join(os.getcwd(), f))
        if not os.path.isfile(p):
            alt = os.path.join(root, f)
            if os.path.isfile(alt):
                p = alt
            else:
                fail("no such file: %s" % f)
        rel = os.path.relpath(p, root)
        if rel.startswith(".."):
            fail("%s is outside the tree %s" % (f, root))
        if rel not in files:
            files.append(rel)

    wanted_lines = {}
    if args.since:
        r = run(["git", "rev-parse", "--verify", "--quiet", args.since + "^{commit}"], cwd=root)
        if r.returncode != 0:
            fail("not a commit: %s" % args.since)
        if not files:
            r = run(["git", "diff", "--name-only", "--diff-filter=AM", args.since, "--"], cwd=root)
            files = [f for f in r.stdout.split()
                     if re.search(r"\.(cpp|cc|c|h|hpp)$", f) and not f.startswith(("Tests/", "bench/"))]
            untracked = run(["git", "ls-files", "-o", "--exclude-standard"], cwd=root).stdout.split()
            files += [f for f in untracked if re.search(r"\.(cpp|cc|c|h|hpp)$", f)
                      and not f.startswith(("Tests/", "bench/")) and f not in files]
        for f in files:
            tracked = run(["git", "ls-files", "--error-unmatch", f], cwd=root).returncode == 0
            if not tracked:
                wanted_lines[f] = None
                continue
            r = run(["git", "diff", "-U0", args.since, "--", f], cwd=root)
            got = set()
            for m in re.finditer(r"^@@ -\S+ \+(\d+)(?:,(\d+))? @@", r.stdout, re.M):
                start, count = int(m.group(1)), int(m.group(2) or "1")
                got.update(range(start, start + count))
            wanted_lines[f] = got
    if again is not None and not files:
        files = sorted({key.split(":")[0] for key, _ in again})
        for f in files:
            if not os.path.isfile(os.path.join(root, f)):
                fail("%s from %s is not in the tree" % (f, args.survivors))
    mutants, marked = [], 0
    for f in files:
        lines = wanted_lines.get(f) if args.since else None
        found, skipped = mutants_of(os.path.join(root, f), f, lines, args.both_ways)
        mutants.extend(found)
        marked += skipped
    if again is not None:
        mutants = [m for m in mutants if ("%s:%d:%d" % (m.file, m.line, m.col + 1), m.what) in again]
    for k, m in enumerate(mutants):
        m.id = k + 1
    if args.list:
        texts = {}
        for m in mutants:
            if m.file not in texts:
                with open(os.path.join(root, m.file), encoding="utf-8", errors="surrogateescape") as fh:
                    texts[m.file] = fh.read().splitlines(keepends=True)
            changed = m.apply(texts[m.file])[m.line - 1].strip()
            print("%s:%d:%d: %s  | %s" % (m.file, m.line, m.col + 1, m.what, changed))
        print("%d mutants in %d files; %d marked lines left alone" % (len(mutants), len(files), marked))
        return 0
    if not mutants:
        print("mutants: nothing to mutate in %s" % (", ".join(files) or "the changed files"))
        return 0
    return Session(root, args, files, mutants, marked).go()


class Session:
    def __init__(self, root, args, files, mutants, marked):
        self.root, self.args, self.files, self.mutants, self.marked = root, args, files, mutants, marked
        self.work = os.path.abspath(args.workdir) if args.workdir else os.path.join(root, "build-mutants")
        self.jobs = args.jobs
        self.runner = RUNNER
        self.results = []
        self.lock = threading.Lock()
        self.started = time.monotonic()

    def say(self, text):
        with self.lock:
            print(text, flush=True)

    def elapsed(self):
        s = int(time.monotonic() - self.started)
        return "%d:%02d" % (s // 60, s % 60)

    def go(self):
        os.makedirs(self.work, exist_ok=True)
        original = signal.getsignal(signal.SIGINT)

        def interrupt(signum, frame):
            self.runner.stop()
            raise KeyboardInterrupt

        signal.signal(signal.SIGINT, interrupt)
        signal.signal(signal.SIGTERM, interrupt)
        try:
            self.prepare()
            self.coverage()
            self.mutate()
        except KeyboardInterrupt:
            self.runner.stop()
            self.report(interrupted=True)
            return 130
        finally:
            signal.signal(signal.SIGINT, original)
        self.report(interrupted=False)
        return 0

    # -- copies and builds

    def prepare(self):
        tree = tree_files(self.root, self.work)
        self.digest = tree_digest(self.root, tree)
        self.say("mutants: %d mutants in %d files, label %s, %d jobs, work in %s"
                 % (len(self.mutants), len(self.files), self.args.label, self.jobs, self.work))
        self.cov_src = os.path.join(self.work, "coverage")
        self.cov_build = os.path.join(self.cov_src, "build")
        self.srcs = [os.path.join(self.work, "job%d" % k) for k in range(self.jobs)]
        self.builds = [os.path.join(src, "build") for src in self.srcs]
        for dest in [self.cov_src] + self.srcs:
            os.makedirs(dest, exist_ok=True)
            sync_tree(self.root, dest, tree)

        # The coverage build: the files under mutation with line counts, everything else as usual.
        listing = os.path.join(self.work, "coverage-files.txt")
        wrapper = os.path.join(self.work, "compile")
        with open(wrapper, "w") as fh:
            fh.write(WRAPPER % {"list": listing, "root": self.root, "work": self.work})
        os.chmod(wrapper, 0o755)
        self.wrapper = wrapper
        wanted = sorted(os.path.join(self.cov_src, f) for f in self.files if not is_header(f))
        before = []
        if os.path.isfile(listing):
            with open(listing) as fh:
                before = fh.read().split("\n")
        if wanted != [b for b in before if b]:
            with open(listing, "w") as fh:
                fh.write("\n".join(wanted) + "\n")
            for p in set(wanted) | set(b for b in before if b):
                if os.path.isfile(p):
                    os.utime(p)
        env = build_env(self.cov_src)
        configure(self.cov_src, self.cov_build,
                  ["-DRBL_CCACHE=" + wrapper, "-DCMAKE_EXE_LINKER_FLAGS=--coverage",
                   "-DCMAKE_SHARED_LINKER_FLAGS=--coverage"], env)
        self.say("mutants: [%s] building the coverage copy" % self.elapsed())
        r = ninja(self.cov_build, [], env, self.jobs)
        if r.returncode != 0:
            fail("the unchanged tree does not build:\n" + r.stdout[-4000:])
        self.tests = [t for t in list_tests(self.cov_build) if self.args.label in t.labels]
        if not self.tests:
            fail("no test has the label %s" % self.args.label)
        self.by_name = {t.name: t for t in self.tests}
        self.test_programs = sorted({t.program() for t in self.tests if t.program()})
        self.objects = objects_of(self.cov_build, self.cov_src, self.files)
        self.needs = self.programs_needed()

        for k in range(self.jobs):
            env = build_env(self.srcs[k])
            configure(self.srcs[k], self.builds[k], ["-DRBL_CCACHE=" + wrapper], env)
        self.say("mutants: [%s] building %d job copies (%d programs each)"
                 % (self.elapsed(), self.jobs, len(self.test_programs) + len(self.all_needed)))
        for k in range(self.jobs):
            r = ninja(self.builds[k], self.test_programs + self.all_needed, build_env(self.srcs[k]), self.jobs)
            if r.returncode != 0:
                fail("the unchanged tree does not build in %s:\n%s" % (self.builds[k], r.stdout[-4000:]))

    def programs_needed(self):
        """Maps a test to the game's programs it starts: named in its command, or in its test folder."""
        programs = []
        top = os.path.join(self.cov_src, "Programs")
        for name in sorted(os.listdir(top)) if os.path.isdir(top) else []:
            if os.path.isfile(os.path.join(self.cov_build, "Programs", name, name)):
                programs.append(name)
        patterns = {p: re.compile(r"Programs/%s/|TARGET_FILE:%s>" % (re.escape(p), re.escape(p))) for p in programs}
        folder_text = {}
        needs = {}
        for t in self.tests:
            text = " ".join(t.command)
            if t.command and t.command[0].startswith(self.cov_build + "/Tests/"):
                folder = os.path.join(self.cov_src, os.path.relpath(os.path.dirname(t.command[0]), self.cov_build))
                if folder not in folder_text:
                    parts = []
                    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
                        if name.endswith((".cpp", ".h", ".txt")):
                            with open(os.path.join(folder, name), errors="replace") as fh:
                                parts.append(fh.read())
                    folder_text[folder] = "\n".join(parts)
                text += folder_text[folder]
            got = [p for p in programs if patterns[p].search(text) and p != t.program()]
            if got:
                needs[t.name] = got
        self.all_needed = sorted({p for v in needs.values() for p in v})
        return needs

    # -- which tests run which lines

    def coverage(self):
        key = hashlib.sha1(("%s|%s|%s|%s" % (VERSION, self.digest, self.args.label,
                                             "|".join(sorted(self.files)))).encode()).hexdigest()
        cache = os.path.join(self.work, "coverage-map.json")
        data = None
        if os.path.isfile(cache):
            with open(cache) as fh:
                data = json.load(fh)
            if data.get("key") != key:
                data = None
        if data is None:
            data = self.collect_coverage()
            data["key"] = key
            with open(cache, "w") as fh:
                json.dump(data, fh)
        self.broken = sorted(data["broken"])
        for name, seconds in data["seconds"].items():
            if name in self.by_name:
                self.by_name[name].seconds = seconds
        self.slow = sorted(t.name for t in self.tests
                           if self.args.slow > 0 and t.seconds > self.args.slow and t.name not in set(self.broken))
        self.usable = [t for t in self.tests if t.name not in set(self.broken) and t.name not in set(self.slow)]
        self.line_tests = {f: {int(n): set(v) for n, v in lines.items()} for f, lines in data["lines"].items()}
        self.code_lines = {f: set(v) for f, v in data["code"].items()}
        if self.slow:
            self.say("mutants: %d tests slower than %g s are left out (--slow 0 keeps them): %s"
                     % (len(self.slow), self.args.slow, ", ".join(self.slow)))
        if self.broken:
            self.say("mutants: %d tests fail without any mutant and are left out: %s (their output: %s)"
                     % (len(self.broken), ", ".join(self.broken[:10]) + (" ..." if len(self.broken) > 10 else ""),
                        os.path.join(self.work, "broken")))

    def collect_coverage(self):
        self.say("mutants: [%s] running the %d %s tests once with line coverage"
                 % (self.elapsed(), len(self.tests), self.args.label))
        runs = os.path.join(self.work, "coverage-runs")
        shutil.rmtree(runs, ignore_errors=True)
        shutil.rmtree(os.path.join(self.work, "broken"), ignore_errors=True)
        os.makedirs(runs)
        objects = {f: os.path.join(self.cov_build, o) for f, o in self.objects.items()}
        for o in objects.values():
            gcda = os.path.splitext(o)[0] + ".gcda"
            if os.path.exists(gcda):
                os.unlink(gcda)
        broken, seconds = [], {}
        lines = {f: {} for f in self.files}
        code = {f: set() for f in self.files}
        pending = queue.Queue()
        for k, t in enumerate(self.tests):
            pending.put((k, t))
        done = [0]

        def worker():
            while True:
                try:
                    k, t = pending.get_nowait()
                except queue.Empty:
                    return
                prefix = os.path.join(runs, str(k))
                verdict, took = self.runner.test(t, [], 600,
                                                 {"GCOV_PREFIX": prefix, "GCOV_PREFIX_STRIP": "0"},
                                                 os.path.join(self.work, "broken", safe_name(t.name) + ".txt"))
                gcdas = []
                for f, o in objects.items():
                    gcda = prefix + os.path.splitext(o)[0] + ".gcda"
                    if os.path.isfile(gcda):
                        shutil.copyfile(os.path.splitext(o)[0] + ".gcno", os.path.splitext(gcda)[0] + ".gcno")
                        gcdas.append(gcda)
                counts = gcov_lines(gcdas)
                shutil.rmtree(prefix, ignore_errors=True)
                with self.lock:
                    seconds[t.name] = took
                    if verdict in ("fail", "timeout"):
                        broken.append(t.name)
                    for f in self.files:
                        got = counts.get(os.path.join(self.cov_src, f), {})
                        code[f].update(got)
                        for n, c in got.items():
                            if c > 0:
                                lines[f].setdefault(n, []).append(t.name)
                    done[0] += 1

        threads = [threading.Thread(target=worker, daemon=True) for _ in range(self.jobs)]
        for th in threads:
            th.start()
        for th in threads:
            while th.is_alive():
                th.join(0.2)
        return {"broken": broken, "seconds": seconds, "lines": {f: {str(n): v for n, v in ls.items()}
                                                                for f, ls in lines.items()},
                "code": {f: sorted(v) for f, v in code.items()}}

    def tests_for(self, m):
        """The tests a mutant runs against, or None when no test executes its line."""
        usable = {t.name for t in self.usable}
        if is_header(m.file) or m.file not in self.objects:
            names = usable
        elif m.line in self.code_lines.get(m.file, set()):
            names = self.line_tests.get(m.file, {}).get(m.line, set()) & usable
            if not names:
                return None
        else:
            names = set()
            for v in self.line_tests.get(m.file, {}).values():
                names |= v
            names &= usable
            if not names:
                return None
        return [self.by_name[n] for n in names]

    # -- the mutants

    def mutate(self):
        pending = queue.Queue()
        for m in self.mutants:
            pending.put(m)
        self.say("mutants: [%s] %d mutants, %d tests (%d usable)"
                 % (self.elapsed(), len(self.mutants), len(self.tests), len(self.usable)))
        errors = []

        self.slots = threading.Semaphore(self.jobs)
        for _ in range(self.jobs):
            self.slots.acquire()

        def worker(k):
            base = {}
            try:
                while True:
                    try:
                        m = pending.get_nowait()
                    except queue.Empty:
                        return
                    result = self.one(k, m, base)
                    with self.lock:
                        self.results.append(result)
                        count = len(self.results)
                    self.say("[%s %3d/%d] %-10s %s  %s%s" % (self.elapsed(), count, len(self.mutants), result.verdict,
                                                           m.where(), m.what,
                                                           ("  " + result.detail) if result.detail else ""))
            except KeyboardInterrupt:
                return
            except Exception as e:  # reported after the run; the file is already back
                errors.append("job %d: %r" % (k, e))
                self.runner.stop()
            finally:
                # An idle job lends its slot to the mutants still running.
                self.slots.release()

        threads = [threading.Thread(target=worker, args=(k,), daemon=True) for k in range(self.jobs)]
        for th in threads:
            th.start()
        for th in threads:
            while th.is_alive():
                th.join(0.2)
        if errors:
            for e in errors:
                print("mutants: " + e, file=sys.stderr)
            raise KeyboardInterrupt
        if self.runner.stopped:
            raise KeyboardInterrupt

    def one(self, k, m, base):
        tests = self.tests_for(m)
        if tests is None:
            return Result(m, "uncovered", "no %s test runs this line" % self.args.label)
        src, build = self.srcs[k], self.builds[k]
        path = os.path.join(src, m.file)
        with open(path, "rb") as fh:
            original = fh.read()
        lines = original.decode("utf-8", "surrogateescape").splitlines(keepends=True)
        env = build_env(src, readonly=True)
        obj = self.objects.get(m.file)
        try:
            if obj and m.file not in base:
                # The unchanged object, to tell mutants that compile to the same code.
                r = ninja(build, [obj], env, 1)
                base[m.file] = stripped_digest(os.path.join(build, obj)) if r.returncode == 0 else None
            with open(path, "wb") as fh:
                fh.write("".join(m.apply(lines)).encode("utf-8", "surrogateescape"))
            if obj:
                r = ninja(build, [obj], env, 1)
                if r.returncode != 0:
                    return Result(m, "no-build", "does not compile")
                if base.get(m.file) and stripped_digest(os.path.join(build, obj)) == base[m.file]:
                    return Result(m, "equivalent", "same object code")
            order = sorted(tests, key=lambda t: (-t.kills, t.seconds))
            killer = self.run_tests(order, src, build, env)
            if killer is None:
                return Result(m, "survived", "%d tests ran it" % len(order))
            if isinstance(killer, str):
                return Result(m, "killed" if obj else "no-build", killer)
            t, verdict = killer
            return Result(m, "killed", "by %s%s" % (t.name, " (time limit)" if verdict == "timeout" else ""))
        finally:
            with open(path, "wb") as fh:
                fh.write(original)

    def run_tests(self, order, src, build, env):
        """Runs order until one test fails: returns (test, verdict), a build failure's text, or None.

        A program is linked just before its first test runs. While other jobs are idle (the last
        mutants of a run), their slots run this mutant's tests beside it."""
        state = {"next": 0, "killer": None}
        built = set()
        lock = threading.Lock()
        build_lock = threading.Lock()

        def take():
            with lock:
                if state["killer"] is not None or state["next"] >= len(order):
                    return None
                state["next"] += 1
                return order[state["next"] - 1]

        def run_one(t):
            """Runs one test; False once this mutant is judged killed."""
            need = ({t.program()} if t.program() else set()) | set(self.needs.get(t.name, ()))
            with build_lock:
                need -= built
                ok = not need or ninja(build, sorted(need), env, 1).returncode == 0
                if ok:
                    built.update(need)
            if not ok:
                with lock:
                    if state["killer"] is None:
                        state["killer"] = "a test program failed to build or list its tests"
                return False
            limit = self.args.timeout or max(30.0, 5 * t.seconds)
            verdict, _ = self.runner.test(t, [(self.cov_src + "/", src + "/")], limit)
            if verdict in ("fail", "timeout"):
                with lock:
                    if state["killer"] is None:
                        state["killer"] = (t, verdict)
                        t.kills += 1
                return False
            return True

        def helper():
            try:
                while True:
                    t = take()
                    if t is None or not run_one(t):
                        return
            except KeyboardInterrupt:
                pass
            finally:
                self.slots.release()

        helpers = []
        while True:
            with lock:
                left = len(order) - state["next"]
            if left > 1 and self.slots.acquire(blocking=False):
                helpers.append(threading.Thread(target=helper, daemon=True))
                helpers[-1].start()
            t = take()
            if t is None or not run_one(t):
                break
        for th in helpers:
            while th.is_alive():
                th.join(0.2)
        return state["killer"]

    # -- the report

    def report(self, interrupted):
        counts = {}
        for r in self.results:
            counts[r.verdict] = counts.get(r.verdict, 0) + 1
        survivors = sorted((r for r in self.results if r.verdict in ("survived", "uncovered")),
                           key=lambda r: (r.mutant.file, r.mutant.line, r.mutant.col))
        out = []
        out.append("")
        out.append("survivors (%d):" % len(survivors))
        source_lines = {}
        for r in survivors:
            m = r.mutant
            if m.file not in source_lines:
                with open(os.path.join(self.root, m.file), encoding="utf-8", errors="replace") as fh:
                    source_lines[m.file] = fh.read().splitlines()
            text = source_lines[m.file][m.line - 1].strip()
            out.append("  %s: %s  [%s]  | %s" % (m.where(), m.what, r.verdict, text[:100]))
        per_file = {}
        for r in self.results:
            d = per_file.setdefault(r.mutant.file, {})
            d[r.verdict] = d.get(r.verdict, 0) + 1
        out.append("")
        out.append("per file (survived + uncovered / mutants judged):")
        for f in sorted(per_file):
            d = per_file[f]
            judged = d.get("killed", 0) + d.get("survived", 0) + d.get("uncovered", 0)
            out.append("  %-60s %3d / %d" % (f, d.get("survived", 0) + d.get("uncovered", 0), judged))
        judged = counts.get("killed", 0) + counts.get("survived", 0) + counts.get("uncovered", 0)
        out.append("")
        out.append("%s%d mutants: %d killed, %d survived, %d not run by any test, %d equivalent, %d did not build;"
                   " %d marked lines left alone; %d of %d judged survive; %s"
                   % ("INTERRUPTED after " if interrupted else "", len(self.results), counts.get("killed", 0),
                      counts.get("survived", 0), counts.get("uncovered", 0), counts.get("equivalent", 0),
                      counts.get("no-build", 0), self.marked, counts.get("survived", 0) + counts.get("uncovered", 0),
                      judged, self.elapsed()))
        if getattr(self, "slow", None) or getattr(self, "broken", None):
            out.append("tests left out: %d slower than %g s, %d failing without mutants"
                       % (len(getattr(self, "slow", [])), self.args.slow, len(getattr(self, "broken", []))))
        text = "\n".join(out)
        print(text)
        try:
            with open(os.path.join(self.work, "report.txt"), "w") as fh:
                fh.write("scripts/mutants.sh --label %s %s\n" % (self.args.label, " ".join(self.files)))
                for r in sorted(self.results, key=lambda r: (r.mutant.file, r.mutant.line, r.mutant.col)):
                    m = r.mutant
                    fh.write("%s:%d:%d\t%s\t%s\t%s\n" % (m.file, m.line, m.col + 1, r.verdict, m.what, r.detail))
                fh.write("\n".join("# " + line for line in text.split("\n")) + "\n")
        except OSError:
            pass


def is_header(f):
    return f.endswith((".h", ".hpp", ".inl"))


if __name__ == "__main__":
    sys.exit(main())
