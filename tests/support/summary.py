#!/usr/bin/env python3
"""What a run of `make test` proved: checks passed, failed and skipped.

    summary.py [--allowed FILE] [--strict] NAME=LOG ...

Each LOG is a CTest log (Testing/Temporary/LastTest.log) or a stage's log in
the same shape: a test is the lines from "Test: NAME" to "Test Passed." or
"Test Failed.". A test's checks are its QtTest functions and data rows (the
"Totals:" lines of the suites it ran, initTestCase and cleanupTestCase
included), or the test itself when it is a script without QtTest output. A
skip is a QtTest "SKIP   :" line, of a suite or of a script that writes one in
that form, or a stage that did not run (its log holds only such a line).

Every skip is printed with its reason. With --strict, a skip that FILE does
not list fails the run: a green run must not hide what it did not test. A
missing log is a stage that did not run and counts as a failure.
"""
import argparse
import re
import sys

TEST_START = re.compile(r"^(?:\d+/\d+ )?Test: (\S+)$")
TEST_END = re.compile(r"^Test (Passed|Failed)\.?$")
TOTALS = re.compile(r"^Totals: (\d+) passed, (\d+) failed, (\d+) skipped")
SKIP = re.compile(r"^SKIP   : (\S+?\(.*?\)|\S+) (.*)$")


class Result:
    def __init__(self, name):
        self.name = name
        self.tests = 0
        self.failed_tests = []
        self.passed = 0
        self.failed = 0
        self.skips = []  # (test, function, reason)


def read_log(name, path):
    result = Result(name)
    try:
        lines = open(path, encoding="utf-8", errors="replace").read().splitlines()
    except OSError:
        result.failed_tests.append("(no log: %s)" % path)
        result.failed += 1
        return result
    test = None
    totals = None
    for line in lines:
        line = line.rstrip("\r")
        start = TEST_START.match(line)
        if start:
            test, totals = start.group(1), None
            continue
        skip = SKIP.match(line)
        if skip:
            result.skips.append((test or name, skip.group(1), skip.group(2).strip()))
            continue
        counts = TOTALS.match(line)
        if counts and test:
            passed, failed, _ = map(int, counts.groups())
            totals = totals or (0, 0)
            totals = (totals[0] + passed, totals[1] + failed)
            continue
        end = TEST_END.match(line)
        if end and test:
            result.tests += 1
            ok = end.group(1) == "Passed"
            if totals:
                result.passed += totals[0]
                result.failed += totals[1]
                # A suite that crashed or was ended may have counted no failure.
                if not ok and totals[1] == 0:
                    result.failed += 1
            elif ok:
                result.passed += 1
            else:
                result.failed += 1
            if not ok:
                result.failed_tests.append(test)
            test, totals = None, None
    # A log in which no test ran proves nothing, whatever made it so.
    if result.tests == 0 and not result.skips:
        result.failed_tests.append("(no test ran: %s)" % path)
        result.failed += 1
    return result


def read_allowed(path):
    allowed = {}
    if not path:
        return allowed
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        fields = [field.strip() for field in line.split("|")]
        if len(fields) != 3 or not all(fields):
            sys.exit("%s: not 'test | function | why': %s" % (path, line))
        allowed[(fields[0], fields[1])] = fields[2]
    return allowed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--allowed")
    parser.add_argument("--strict", action="store_true")
    parser.add_argument("logs", nargs="+")
    options = parser.parse_args()
    allowed = read_allowed(options.allowed)

    results = []
    for item in options.logs:
        name, _, path = item.partition("=")
        results.append(read_log(name, path))

    unlisted = []
    print("What the tests proved:")
    for result in results:
        print("  %s: %d tests, %d checks passed, %d failed, %d skipped"
              % (result.name, result.tests, result.passed, result.failed, len(result.skips)))
        for test in result.failed_tests:
            print("    FAILED: %s" % test)
    skips = [(result.name,) + skip for result in results for skip in result.skips]
    if skips:
        print("Skipped (%d):" % len(skips))
    for where, test, function, reason in skips:
        listed = (test, function) in allowed
        if not listed:
            unlisted.append((where, test, function))
        print("  %s %s %s: %s%s" % (where, test, function, reason,
                                     "" if listed else "  [not in the list of allowed skips]"))
    passed = sum(result.passed for result in results)
    failed = sum(result.failed for result in results)
    if options.strict and unlisted:
        print("Skips that %s does not list, each a failure: %d" % (options.allowed, len(unlisted)))
        failed += len(unlisted)
    print("Summary: %d passed, %d failed, %d skipped" % (passed, failed, len(skips)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
