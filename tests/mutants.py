#!/usr/bin/env python3
"""Breaks the program on purpose, one change at a time, and expects the
tests to notice each (`make mutants`).

    mutants.py [--build DIR] [--only N[,N...]] [--list] [--all]

The changes are the rows of tests/mutants.txt. Each is made in a copy of the
sources in DIR/src (build-mutants/ by default; the work tree is never
touched), the copy is built in DIR/build, and the tests the row names run
until the first failure. A change that no test notices "survives", and the
run fails. A change that no longer applies (its text is not in the file
exactly once) is an error of the table.

With --all every test of the build runs for each change (not the stages,
which run the same tests elsewhere), and the row's line says which failed:
every test that the change breaks, as docs/design.md names them.
"""
import argparse
import json
import os
import xml.etree.ElementTree as ElementTree
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def parse_table(path):
    rows = []
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.rstrip("\n")
        if not line.strip() or line.startswith("#"):
            continue
        fields = [field.strip() for field in line.split(" | ")]
        if len(fields) != 5:
            sys.exit("%s:%d: not 'file | from | to | tests | what breaks'" % (path, number))
        file, old, new, tests, what = fields
        unescape = lambda text: text.replace("{newline}", "\n")
        rows.append({"line": number, "file": file, "old": unescape(old), "new": unescape(new),
                     "tests": tests, "what": what})
    return rows


def copy_sources(target):
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            cwd=SOURCE, check=True, capture_output=True).stdout
    wanted = set()
    for name in listed.decode().split("\0"):
        if name and os.path.isfile(os.path.join(SOURCE, name)):
            wanted.add(name)
            destination = os.path.join(target, name)
            os.makedirs(os.path.dirname(destination), exist_ok=True)
            source = os.path.join(SOURCE, name)
            # Unchanged files keep their times, so that the build stays current.
            if not os.path.exists(destination) or open(source, "rb").read() != open(
                    destination, "rb").read():
                shutil.copy2(source, destination)


def run(command, log, **kwargs):
    with open(log, "w") as out:
        return subprocess.run(command, stdout=out, stderr=subprocess.STDOUT, **kwargs).returncode


def named_tests(build, regex):
    """The tests of the build that a row's ctest -R expression selects, from
    ctest's own listing in JSON."""
    shown = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1", "-R", regex],
                           capture_output=True, text=True).stdout
    try:
        return [test["name"] for test in json.loads(shown).get("tests", [])]
    except ValueError:
        return []


def failures(junit):
    """The tests that did not pass, from ctest's JUnit file."""
    try:
        suite = ElementTree.parse(junit).getroot()
    except (OSError, ElementTree.ParseError):
        return ["(no results: %s)" % junit]
    return [case.get("name") for case in suite.iter("testcase") if case.get("status") == "fail"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(SOURCE, "build-mutants"))
    parser.add_argument("--only")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--all", action="store_true")
    options = parser.parse_args()

    rows = parse_table(os.path.join(HERE, "mutants.txt"))
    if options.only:
        wanted = {int(n) for n in options.only.split(",")}
        rows = [row for number, row in enumerate(rows, 1) if number in wanted]
    if options.list:
        for number, row in enumerate(rows, 1):
            print("%2d %s: %s" % (number, row["file"], row["what"]))
        return 0

    src = os.path.join(options.build, "src")
    build = os.path.join(options.build, "build")
    logs = os.path.join(options.build, "logs")
    os.makedirs(logs, exist_ok=True)
    copy_sources(src)
    for row in rows:
        text = open(os.path.join(src, row["file"]), encoding="utf-8").read()
        if text.count(row["old"]) != 1:
            sys.exit("tests/mutants.txt:%d: '%s' is not in %s exactly once"
                     % (row["line"], row["old"], row["file"]))

    jobs = str(os.cpu_count() or 2)
    started = time.monotonic()
    if run(["cmake", "-S", src, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
            "-DSTUNDENPLAN_BENCH=OFF", "-DSTUNDENPLAN_STAGES=OFF", "-DSTUNDENPLAN_REQUIRE_TESTS=ON",
            "-DSTUNDENPLAN_DEBIAN_BUILDFLAGS=ON"],
           os.path.join(logs, "configure.log")) != 0 or \
            run(["cmake", "--build", build, "-j", jobs], os.path.join(logs, "build.log")) != 0:
        sys.exit("the unchanged sources do not build: see %s" % logs)
    print("Built the unchanged sources in %.0f s" % (time.monotonic() - started))

    survived = 0
    for number, row in enumerate(rows, 1):
        path = os.path.join(src, row["file"])
        original = open(path, encoding="utf-8").read()
        log = os.path.join(logs, "mutant-%02d.log" % number)
        t0 = time.monotonic()
        try:
            open(path, "w", encoding="utf-8").write(original.replace(row["old"], row["new"]))
            named = named_tests(build, row["tests"])
            if run(["cmake", "--build", build, "-j", jobs], log) != 0:
                verdict = "noticed: it does not build"
            elif not named:
                verdict = "SURVIVED: the row names no test of the build"
                survived += 1
            elif options.all:
                run(["ctest", "--test-dir", build, "-j", jobs, "--output-on-failure",
                     "--output-junit", log + ".xml"], log + ".ctest",
                    env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
                failed = failures(log + ".xml")
                if failed:
                    verdict = "noticed by " + ", ".join(failed)
                else:
                    verdict = "SURVIVED: no test noticed"
                    survived += 1
            elif run(["ctest", "--test-dir", build, "-R", row["tests"], "-j", jobs,
                      "--stop-on-failure", "--output-on-failure", "--output-junit",
                      log + ".xml"], log + ".ctest",
                     env=dict(os.environ, QT_QPA_PLATFORM="offscreen")) != 0:
                verdict = "noticed by " + ", ".join(failures(log + ".xml"))
            else:
                verdict = "SURVIVED: no test noticed"
                survived += 1
        finally:
            open(path, "w", encoding="utf-8").write(original)
        print("%2d %-48s %s (%.0f s)" % (number, row["what"][:48], verdict, time.monotonic() - t0),
              flush=True)
    # The copy is left as it was, built from the unchanged sources.
    run(["cmake", "--build", build, "-j", jobs], os.path.join(logs, "build.log"))
    print("Mutants: %d noticed, %d survived, in %.0f s"
          % (len(rows) - survived, survived, time.monotonic() - started))
    return 1 if survived else 0


if __name__ == "__main__":
    sys.exit(main())
