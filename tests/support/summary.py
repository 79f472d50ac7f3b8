#!/usr/bin/env python3
"""What a run of the tests proved, read from their JUnit XML.

    summary.py [--allowed FILE] [--strict] [--started SECONDS] RESULTS-DIR

RESULTS-DIR is where a build's tests leave their results (its
STUNDENPLAN_RESULTS_DIR, build/Testing/results): ctest.xml, which
`ctest --output-junit` writes, and for a test with checks of its own a file
named after it: TEST.xml, the JUnit file of a QtTest suite (-o FILE,junitxml)
or of a script that skipped with its reason (results.sh), or TEST/, the
results of a stage whose own ctest ran in a build of its own, laid out the
same way. A test's checks are its QtTest functions and data rows, or the
test itself where it has no file of its own. A file older than the ctest run
that lists the test is from an earlier run and is left out.

For the build and each stage it prints the tests, the checks passed, failed
and skipped, the failed tests, every skip with its reason, and the lines
"[figures] ..." of the tests' output, which CTest keeps with each result.
With --strict a skip that FILE does not list fails the run: a green run must
not hide what it did not test. A test that was not run because a fixture it
needs failed counts as failed. The exit status says whether anything failed.
"""
import argparse
import datetime
import os
import sys
import time
import xml.etree.ElementTree as ElementTree

FIGURES = "[figures]"
# How CTest says that a test did not run because a test it needs failed.
FIXTURE_FAILED = "Fixture dependency failed"


class Stage:
    def __init__(self, name):
        self.name = name
        self.tests = 0
        self.passed = 0
        self.failed = 0
        self.failed_tests = []
        self.skips = []  # (test, check, reason)
        self.figures = []
        self.durations = []  # (seconds, test)


def read_xml(path):
    try:
        return ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError) as error:
        return error


def run_started(suite):
    """When the ctest run of a ctest.xml began, as seconds since the epoch."""
    try:
        started = datetime.datetime.fromisoformat(suite.get("timestamp", ""))
    except ValueError:
        return 0
    return started.timestamp()


def qtest_checks(suite):
    """The checks of a JUnit file: (name, passed, skip reason or None, message)."""
    checks = []
    for case in suite.iter("testcase"):
        # As QtTest names a check in its text output: Class::function() or
        # Class::function(row).
        name = case.get("name", "?")
        if case.get("classname"):
            name = "%s::%s%s" % (case.get("classname"), name, "" if "(" in name else "()")
        failure = case.find("failure")
        if failure is None:
            failure = case.find("error")
        skipped = case.find("skipped")
        if failure is not None:
            checks.append((name, False, None, failure.get("message", "")))
        elif skipped is not None:
            checks.append((name, True, skipped.get("message", "") or "no reason given", ""))
        else:
            checks.append((name, True, None, ""))
    return checks


def read_stage(name, folder, stages):
    stage = Stage(name)
    stages.append(stage)
    suite = read_xml(os.path.join(folder, "ctest.xml"))
    if not isinstance(suite, ElementTree.Element):
        stage.failed += 1
        stage.failed_tests.append("(no results: %s)" % suite)
        return stage
    started = run_started(suite) - 1
    for case in suite.iter("testcase"):
        test = case.get("name", "?")
        stage.tests += 1
        status = case.get("status")
        output = case.findtext("system-out") or ""
        # QtTest puts its own words before a line that a suite writes.
        stage.figures += [line[line.index(FIGURES):].strip() for line in output.splitlines()
                          if FIGURES in line]
        stage.durations.append((float(case.get("time", "0") or 0), test))
        skipped = case.find("skipped")
        details = os.path.join(folder, test + ".xml")
        nested = os.path.join(folder, test, "ctest.xml")

        if status == "notrun":
            reason = skipped.get("message", "") if skipped is not None else ""
            if reason == FIXTURE_FAILED:
                stage.failed += 1
                stage.failed_tests.append("%s (not run: %s)" % (test, output.strip()))
                continue
            own = read_xml(details) if os.path.isfile(details) and \
                os.path.getmtime(details) >= started else None
            if isinstance(own, ElementTree.Element):
                checks = qtest_checks(own)
                reason = "; ".join(r for _, _, r, _ in checks if r) or reason
            stage.skips.append((test, "-", reason or "no reason given"))
            continue

        ok = status == "run"
        if os.path.isfile(nested) and os.path.getmtime(nested) >= started:
            inner = read_stage(test, os.path.join(folder, test), stages)
            if not ok and inner.failed == 0:
                # The stage's runner failed on its own: no test of it says why.
                inner.failed += 1
                inner.failed_tests.append("(the stage %s failed: %s)"
                                          % (test, output.strip().splitlines()[-1:]))
            continue
        own = read_xml(details) if os.path.isfile(details) and \
            os.path.getmtime(details) >= started else None
        if isinstance(own, ElementTree.Element):
            checks = qtest_checks(own)
            failed = [check for check in checks if not check[1]]
            stage.passed += sum(1 for check in checks if check[1] and check[2] is None)
            stage.failed += len(failed)
            stage.skips += [(test, check, reason) for check, _, reason, _ in checks if reason]
            if not ok:
                if not failed:
                    # Ended otherwise than its checks say: a crash, a sanitizer's
                    # report at exit, a time-out.
                    stage.failed += 1
                stage.failed_tests.append(test)
            continue
        if ok:
            stage.passed += 1
        else:
            stage.failed += 1
            stage.failed_tests.append(test)
    return stage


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
            sys.exit("%s: not 'test | check | why': %s" % (path, line))
        allowed[(fields[0], fields[1])] = fields[2]
    return allowed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--allowed")
    parser.add_argument("--strict", action="store_true")
    parser.add_argument("--started", type=float,
                        help="when the whole run began (seconds since the epoch)")
    parser.add_argument("results")
    options = parser.parse_args()
    allowed = read_allowed(options.allowed)

    stages = []
    read_stage("build", options.results, stages)

    print("Figures from the tests:")
    for stage in stages:
        for line in stage.figures:
            print(line if stage.name == "build" else
                  line.replace(FIGURES, "%s %s:" % (FIGURES, stage.name), 1))
    if options.started:
        print("%s the whole run took %.0f s" % (FIGURES, time.time() - options.started))
    for stage in stages:
        longest = sorted(stage.durations, reverse=True)[:3]
        if longest:
            print("%s %s: longest tests %s" % (FIGURES, stage.name, ", ".join(
                "%s %.0f s" % (test, seconds) for seconds, test in longest)))

    print("What the tests proved:")
    for stage in stages:
        print("  %s: %d tests, %d checks passed, %d failed, %d skipped"
              % (stage.name, stage.tests, stage.passed, stage.failed, len(stage.skips)))
        for test in stage.failed_tests:
            print("    FAILED: %s" % test)
        if stage.tests == 0:
            # A build in which no test ran proves nothing, whatever made it so.
            stage.failed += 1
            print("    FAILED: no test ran")
    skips = [(stage.name,) + skip for stage in stages for skip in stage.skips]
    unlisted = 0
    if skips:
        print("Skipped (%d):" % len(skips))
    for where, test, check, reason in skips:
        listed = (test, check) in allowed
        unlisted += not listed
        print("  %s %s %s: %s%s" % (where, test, check, reason,
                                     "" if listed else "  [not in the list of allowed skips]"))
    passed = sum(stage.passed for stage in stages)
    failed = sum(stage.failed for stage in stages)
    if options.strict and unlisted:
        print("Skips that %s does not list, each a failure: %d" % (options.allowed, unlisted))
        failed += unlisted
    print("Summary: %d passed, %d failed, %d skipped" % (passed, failed, len(skips)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
