#!/usr/bin/env python3
"""Drives the program under Orca and compares what Orca says with a table.

Run by orca_test.sh inside its session (X server, buses, window manager,
private HOME); see orca_steps.txt for the table. For each section of the
table it starts Orca with the section's settings (through orca_wrapper.py,
which writes Orca's debug file line by line) and the section's program,
then sends each step's keys and reads what Orca said from the debug file.

Waiting, never sleeping blindly: Orca gets every key from the program's
accessibility bridge before the program acts on it, and logs the end of
its handling of each key release ("^^^^^ PROCESS ATSPI_KEY_RELEASED_EVENT").
After a step the driver waits for those, then until Orca is idle: it
handles no event (it logs the start and the end of each, "vvvvv PROCESS"
and "^^^^^ PROCESS", and may wait long inside one for a busy program's
answers) and its log has been quiet for QUIET seconds. Orca logs every event
it queues and handles, so an idle Orca has finished. What it said is every
"SPEECH OUTPUT" since the step, less the echo of the keys themselves (spoken
while it handles a key press).
"""

import argparse
import os
import re
import signal
import statistics
import subprocess
import sys
import time

# s of a silent log, no event in hand, after which Orca has finished: the
# longest that a loaded two-core machine may keep the program from sending
# the next event of a step, with room to spare.
QUIET = 1.0
STEP_TIMEOUT = 8.0  # s for a step's events and the quiet after them
START_TIMEOUT = 60.0  # s for Orca to start, or a program to be spoken for
LOG_POLL = 0.03  # s between two looks at Orca's debug file, for what it says

DAYS = ["Mon", "Die", "Mit", "Don", "Fre"]
PERIODS = 8
ROLE_TABLE = 55  # AT-SPI's role of a table (atspi-constants.h)


class Failure(Exception):
    pass


class OrcaLog:
    """Orca's debug file, read from an offset on."""

    def __init__(self, path):
        self.path = path

    def size(self):
        try:
            return os.path.getsize(self.path)
        except OSError:
            return 0

    def text(self, start):
        try:
            with open(self.path, "rb") as f:
                f.seek(start)
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def wait_for(self, start, pattern, count, timeout, alive=lambda: True):
        """Waits until PATTERN (a regex, per line) has matched COUNT lines,
        while ALIVE() holds."""
        deadline = time.monotonic() + timeout
        regex = re.compile(pattern, re.M)
        while time.monotonic() < deadline and alive():
            if len(regex.findall(self.text(start))) >= count:
                return True
            time.sleep(LOG_POLL)
        return False

    def in_hand(self, start):
        """Whether Orca is inside the handling of an event, by the log from
        START on (an event begun before START and ended after it counts
        for nothing)."""
        depth = 0
        for line in self.text(start).split("\n"):
            if line.startswith("vvvvv PROCESS"):
                depth += 1
            elif line.startswith("^^^^^ PROCESS"):
                depth = max(0, depth - 1)
        return depth > 0

    def wait_quiet(self, timeout, start=None):
        """Waits until the file has not grown for QUIET seconds while Orca
        handled no event begun since START (the whole file unless given)."""
        start = self.size() if start is None else start
        deadline = time.monotonic() + timeout
        last, since = self.size(), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(LOG_POLL)
            size = self.size()
            if size != last:
                last, since = size, time.monotonic()
            elif time.monotonic() - since >= QUIET and not self.in_hand(start):
                return True
        return False


SPEECH = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*)$")
# Orca 43 ends an utterance with its voice, {'established': False}; Orca 48
# with a voice whose family is a dictionary of its own; Orca 51 spreads that
# voice over several lines.
SPEECH_END = re.compile(r"'\s*\[?\{'established'.*\}\]?\s*$", re.S)


def utterances(text):
    """What Orca said in a piece of its log: (seconds since midnight, text)
    for each utterance, the echo of typed keys left out. An utterance may
    span lines (a dialog's text)."""
    result = []
    in_key_press = False
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT"):
            in_key_press = True
        elif line.startswith("^^^^^ PROCESS ATSPI_KEY_PRESSED_EVENT"):
            in_key_press = False
        match = SPEECH.match(line)
        if match:
            body = match.group(4)
            while not SPEECH_END.search(body) and i + 1 < len(lines):
                # Orca indents the lines after the first by its time stamp's width.
                i += 1
                body += "\n" + re.sub(r"^ {18}", "", lines[i])
            body = SPEECH_END.sub("", body)
            if not in_key_press:
                hours, minutes, seconds = match.group(1, 2, 3)
                at = int(hours) * 3600 + int(minutes) * 60 + float(seconds)
                result.append((at, body))
        i += 1
    return result


def seconds_since_midnight():
    now = time.time()
    local = time.localtime(now)
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec + (now % 1)


# The oldest Orca whose wording the table's step lines carry; the lines
# "N+ => ..." below a step give that of Orca N on.
OLDEST_ORCA = 43


class Step:
    def __init__(self, number, action, expected, ignored):
        self.number = number
        self.action = action
        self.expected = expected  # list of patterns, placeholders not yet filled
        self.wordings = {}  # Orca's major version -> its own list of patterns
        self.ignored_from = ignored  # the table's: Orca's major version -> phrases
        self.ignored = []  # the phrases left out of what the running Orca says
        self.said = []
        self.problem = None  # None: not checked yet; "": as expected

    def choose_wording(self, major):
        """Takes the wording of Orca MAJOR: the newest of the step's that is
        not newer than it."""
        older = [version for version in self.wordings if version <= major]
        if older:
            self.expected = self.wordings[max(older)]
        self.ignored = [phrase for version, phrases in self.ignored_from.items()
                        if version <= major for phrase in phrases]

    def needs_table(self):
        return any(PLACEHOLDER.search(e) for e in self.expected)

    def least_said(self):
        """How many utterances the step needs at least ({row N} may be none)."""
        return sum(1 for e in self.expected if not re.fullmatch(r"\{(row|lessons) \d+\}", e))


PLACEHOLDER = re.compile(r"\{(\w+) (\d+)\}")


def fill(expected, table):
    """The utterances a step's patterns stand for, with the lessons of TABLE
    (period -> day -> text): "{Die 3}" is the lesson on Tuesday in period 3,
    "{row 3}" the row of period 3 as Orca reads it when the row changes, one
    utterance for each lesson that is not blank, ending in a full stop
    ("{lessons 3}" the same without, as Orca 51 says them), and "{line 3}"
    the same row as its review commands read it, the period's header first."""
    result = []
    for pattern in expected:
        row = re.fullmatch(r"\{(row|lessons|line) (\d+)\}", pattern)
        if row:
            if table is None:
                raise Failure("no table copied for %s" % pattern)
            period = int(row.group(2))
            lessons = [lesson for lesson in table[period - 1] if lesson.strip()]
            if row.group(1) == "row":
                result.extend(lesson + "." for lesson in lessons)
            elif row.group(1) == "lessons":
                result.extend(lessons)
            else:
                result.append(" ".join(["%d. Stunde" % period] + lessons))
            continue

        def lesson(match):
            day, period = match.group(1), int(match.group(2))
            if day not in DAYS or not 1 <= period <= PERIODS:
                raise Failure("no lesson %s in the timetable" % match.group(0))
            if table is None:
                raise Failure("no table copied for %s" % match.group(0))
            return table[period - 1][DAYS.index(day)]

        result.append(PLACEHOLDER.sub(lesson, pattern))
    return result


def matches(pattern, said):
    """Whether an utterance is the one expected: the same text, or for a
    pattern that begins with "~" a text that the regular expression after
    it matches in full. Orca's trailing blanks (after a word in review) do
    not count."""
    if pattern.startswith("~"):
        return re.fullmatch(pattern[1:], said.strip(), re.S) is not None
    return pattern == said.strip()


def without(phrases, utterance):
    """The utterance with each of the phrases, where it stands as words of
    its own, left out; empty when nothing else is left."""
    for phrase in phrases:
        left = re.sub(r"(?<!\S)%s(?!\S)" % re.escape(phrase), "", utterance)
        if left != utterance:
            utterance = re.sub(r" {2,}", " ", left).strip()
    return utterance


def check(step, table):
    expected = fill(step.expected, table)
    said = [u for u in (without(step.ignored, s) for s in step.said) if u]
    if len(expected) == len(said) and all(matches(e, s) for e, s in zip(expected, said)):
        step.problem = ""
    else:
        step.problem = "expected %s" % (" | ".join(repr(e) for e in expected) or "silence")


WORDING = re.compile(r"^\s+(\d+)\+ =>(.*)$")
IGNORED = re.compile(r"^ignored (\d+)\+ =>(.*)$")


def parse_said(said):
    return [s.strip() for s in said.split(" | ")] if said.strip() else []


def parse_steps(path):
    """Sections: (header words, [Step]). A step line is `ACTION => SAID`,
    SAID the utterances separated by " | ", nothing for silence; indented
    lines `N+ => SAID` right below it give what Orca N and later say
    instead, N rising from line to line. A line `ignored N+ => PHRASES`
    before the first section names phrases that Orca N and later say on
    their own account, left out of what they say in every step."""
    sections = []
    ignored = {}
    number = 0
    step = None
    with open(path, encoding="utf-8") as f:
        for line_number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            where = "%s:%d" % (path, line_number)
            if not line.strip() or line.lstrip().startswith("#"):
                step = None
                continue
            wording = WORDING.match(line)
            if wording:
                version = int(wording.group(1))
                if step is None:
                    raise Failure("%s: a wording of Orca %d below no step" % (where, version))
                if version <= max([OLDEST_ORCA, *step.wordings]):
                    raise Failure("%s: Orca %d's wording after that of Orca %d" % (
                        where, version, max([OLDEST_ORCA, *step.wordings])))
                step.wordings[version] = parse_said(wording.group(2))
                continue
            phrases = IGNORED.match(line)
            if phrases:
                if sections:
                    raise Failure("%s: phrases ignored after the first section" % where)
                ignored[int(phrases.group(1))] = parse_said(phrases.group(2))
                continue
            if line.startswith("["):
                sections.append((line.strip("[] ").split(), []))
                step = None
                continue
            if "=>" not in line or not sections or line[0].isspace():
                raise Failure("%s: not a step: %s" % (where, line))
            action, said = line.split("=>", 1)
            number += 1
            step = Step(number, action.strip(), parse_said(said), ignored)
            sections[-1][1].append(step)
    return sections


class Session:
    def __init__(self, args):
        self.args = args
        self.programs = dict(p.split("=", 1) for p in args.program)
        self.orca = None
        self.orca_settings = None
        self.orca_version = None
        self.orca_major = None
        self.log = None
        self.app = None
        self.cells = None
        self.latencies = []
        self.orca_runs = 0
        self.key_events = 0

    # --- processes -----------------------------------------------------

    def start_orca(self, settings):
        """Starts Orca with SETTINGS unless it runs with them; returns its
        major version."""
        if self.orca and settings == self.orca_settings:
            return self.orca_major
        self.stop_orca()
        # Orca stores its settings on its first start and reads them on every
        # later one, over the defaults: each run has a settings folder of
        # its own, so that the defaults it is given are the ones it uses.
        self.orca_runs += 1
        prefs = os.path.join(self.args.dir, "orca-settings-%d" % self.orca_runs)
        self.log = OrcaLog(os.path.join(self.args.dir, "orca-debug-%d.log" % self.orca_runs))
        version_file = os.path.join(self.args.dir, "orca-version-%d" % self.orca_runs)
        env = dict(os.environ, ORCA_LOG=self.log.path, ORCA_SET=";".join(settings),
                   ORCA_VERSION_FILE=version_file)
        started = time.monotonic()
        self.orca = subprocess.Popen(
            [self.interpreter(), self.args.wrapper, self.args.orca, "--replace",
             "--user-prefs=" + prefs, "--debug-file=" + self.log.path],
            env=env,
            stdout=open(os.path.join(self.args.dir, "orca.out"), "ab"),
            stderr=subprocess.STDOUT,
        )
        self.orca_settings = settings
        # Orca 43 says "Starting ATSPI registry", Orca 48 "Starting Atspi main event loop".
        started_pattern = r"ORCA: Starting (ATSPI registry|Atspi main event loop)"
        if not self.log.wait_for(0, started_pattern, 1, START_TIMEOUT,
                                 lambda: self.orca.poll() is None):
            with open(os.path.join(self.args.dir, "orca.out"), errors="replace") as out:
                raise Failure("Orca did not start within %d s; it wrote:\n%s" % (START_TIMEOUT, out.read()))
        self.log.wait_quiet(10)
        with open(version_file) as f:
            self.orca_version = f.read().strip()
        major = int(re.match(r"\d+", self.orca_version).group(0))
        if major < OLDEST_ORCA:
            raise Failure("Orca %s is older than the table's oldest, Orca %d" % (self.orca_version, OLDEST_ORCA))
        print("# Orca %s ready after %.1f s%s" % (
            self.orca_version, time.monotonic() - started, " with " + ", ".join(settings) if settings else ""))
        return major

    def interpreter(self):
        """The Python that Orca's script names: Orca's modules are installed
        for it, which need not be the Python that runs this driver."""
        with open(self.args.orca, "rb") as script:
            first = script.readline().decode().strip()
        return first[2:].split()[0] if first.startswith("#!") else sys.executable

    def stop_orca(self):
        if not self.orca:
            return
        self.orca.terminate()
        try:
            self.orca.wait(10)
        except subprocess.TimeoutExpired:
            self.orca.kill()
            self.orca.wait()
        self.orca = None

    def start_program(self, name, least):
        offset = self.log.size()
        self.app = subprocess.Popen(
            [self.programs[name]],
            stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.args.dir, "program.err"), "ab"),
        )
        self.cells = None
        if not self.log.wait_for(offset, r"SPEECH OUTPUT", max(1, least), START_TIMEOUT):
            raise Failure("Orca said nothing within %d s of the program's start" % START_TIMEOUT)
        self.log.wait_quiet(STEP_TIMEOUT, offset)
        return offset

    def late_keys(self):
        """Key events that Qt's bridge handed to the program after waiting
        100 ms for Orca in vain; it says so on standard error."""
        try:
            with open(os.path.join(self.args.dir, "program.err"), errors="replace") as err:
                return err.read().count("QSpiApplication::keyEventError")
        except OSError:
            return 0

    # --- where the cells are --------------------------------------------

    def ask(self, name, path, method, *arguments):
        """A method's answer from object PATH of the bus name NAME on the
        accessibility bus, as gdbus prints it."""
        address = open(os.path.join(self.args.dir, "a11y-address")).read().strip()
        return subprocess.run(
            ["gdbus", "call", "--address", address, "--timeout", "10", "--dest", name,
             "--object-path", path, "--method", method, *map(str, arguments)],
            capture_output=True, text=True, check=True).stdout

    def program_bus_name(self):
        """The program's name on the accessibility bus: the application of its
        process among those the registry lists."""
        answer = self.ask("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                          "org.a11y.atspi.Accessible.GetChildren")
        for name in re.findall(r"\('(:[0-9.]+)'", answer):
            pid = self.ask("org.freedesktop.DBus", "/",
                           "org.freedesktop.DBus.GetConnectionUnixProcessID", name)
            if re.search(r"\b%d\b" % self.app.pid, pid):
                return name
        raise Failure("the program is not on the accessibility bus")

    def timetable_cells(self):
        """Where the program shows the timetable's cells, as it tells a screen
        reader: {(DAY, PERIOD): (x, y) of its middle on the screen}. The
        timetable is the table with a row for each period; its cells hold
        the lessons, without the header row and column."""
        name = self.program_bus_name()
        queue = ["/org/a11y/atspi/accessible/root"]
        while queue:
            path = queue.pop(0)
            role = self.ask(name, path, "org.a11y.atspi.Accessible.GetRole")

            if int(re.search(r"uint32 (\d+)", role).group(1)) == ROLE_TABLE:
                rows = self.ask(name, path, "org.freedesktop.DBus.Properties.Get",
                                "org.a11y.atspi.Table", "NRows")
                if int(re.search(r"<(\d+)>", rows).group(1)) == PERIODS:
                    break
            children = self.ask(name, path, "org.a11y.atspi.Accessible.GetChildren")
            # gdbus names the type of an array's first object path alone.
            queue += re.findall(r"'(/org/a11y/atspi/accessible/[^']+)'", children)
        else:
            raise Failure("the program shows no table of %d rows to a screen reader" % PERIODS)
        cells = {}
        for period in range(1, PERIODS + 1):
            for column, day in enumerate(DAYS):
                cell = self.ask(name, path, "org.a11y.atspi.Table.GetAccessibleAt",
                                period - 1, column)
                cell_path = re.search(r"'(/org/a11y/atspi/accessible/[^']+)'", cell).group(1)
                extents = self.ask(name, cell_path, "org.a11y.atspi.Component.GetExtents", 0)
                x, y, w, h = map(int, re.search(r"\((-?\d+), (-?\d+), (-?\d+), (-?\d+)\)",
                                                extents).groups())
                cells[day, period] = (x + w // 2, y + h // 2)
        return cells

    # --- actions -------------------------------------------------------

    def cell_point(self, day, period):
        """The middle of a timetable cell on the screen: DAY as in the header
        row ("Mon"), PERIOD 1 to 8."""
        if not self.cells:
            self.cells = self.timetable_cells()
        return self.cells[day, int(period)]

    def act(self, action):
        """Performs ACTION; returns the log pattern and count that say Orca
        has seen it, and how long to wait for them."""
        words = action.split()
        if words[0] in ("click", "drag"):
            points = [self.cell_point(words[i], words[i + 1]) for i in range(1, len(words), 2)]
            command = ["xdotool", "mousemove", *map(str, points[0])]
            if words[0] == "click":
                command += ["click", "1"]
            else:
                command += ["mousedown", "1"]
                for point in points[1:]:
                    command += ["mousemove", *map(str, point)]
                command += ["mouseup", "1"]
            subprocess.run(command, check=True)
            # Orca does not log every click.
            return r"^\^{5} PROCESS OBJECT EVENT mouse:button:1r", 1, 1.5
        key = "ctrl+c" if words[0] == "copy" else action
        if words[0] == "copy":
            # As a hand does it, Control held until C is up: xdotool's
            # ctrl+c lets go of Control first, and Orca, which may hear of
            # the new clipboard only after C's release, would take it for
            # no copy and stay silent.
            subprocess.run(["xdotool", "keydown", "ctrl", "key", "c", "keyup", "ctrl"], check=True)
        else:
            subprocess.run(["xdotool", "key", key], check=True)
        self.key_events += 2 * (key.count("+") + 1)
        return r"^\^{5} PROCESS ATSPI_KEY_RELEASED_EVENT", key.count("+") + 1, STEP_TIMEOUT

    def wait_speech(self, offset, least):
        deadline = time.monotonic() + STEP_TIMEOUT
        while len(utterances(self.log.text(offset))) < least and time.monotonic() < deadline:
            time.sleep(LOG_POLL)

    def clipboard_table(self):
        """The timetable as Ctrl+C copied it: 8 rows of 5 lessons (a letter,
        a blank, or nothing before the first command), tab between cells,
        CR LF after each row. Nothing else in the session takes the
        clipboard; that it has changed, the step has heard from Orca."""
        copied = subprocess.run(
            ["xclip", "-o", "-selection", "clipboard"], capture_output=True
        ).stdout.decode("utf-8", "replace")
        rows = copied.split("\r\n")
        if len(rows) != PERIODS + 1 or rows[-1] != "":
            raise Failure("the copied timetable is not 8 rows ending in CR LF: %r" % copied)
        table = [row.split("\t") for row in rows[:-1]]
        for row in table:
            if len(row) != len(DAYS) or not all(re.fullmatch(r"[A-J ]?", lesson) for lesson in row):
                raise Failure("a copied row is not 5 lessons: %r" % copied)
        return table

    # --- the table -----------------------------------------------------

    def run_section(self, header, steps):
        name, settings = header[0], header[1:]
        print("\n## %s" % " ".join(header))
        self.orca_major = self.start_orca(settings)
        for step in steps:
            step.choose_wording(self.orca_major)
        if steps and steps[0].ignored:
            print("# left out of what Orca %d says: %s" % (
                self.orca_major, " | ".join(repr(p) for p in steps[0].ignored)))
        pending = []
        table = None
        first = True
        for step in steps:
            if first:
                if step.action != "start":
                    raise Failure("a section begins with the step `start`")
                first = False
                started = time.monotonic()
                offset = self.start_program(name, step.least_said())
                moment = seconds_since_midnight() - (time.monotonic() - started)
                step.said = [text for _, text in utterances(self.log.text(offset))]
                self.report_step(step, moment)
            elif step.action.startswith("exit"):
                expected = int(step.action.split()[1])
                try:
                    status = self.app.wait(STEP_TIMEOUT)
                except subprocess.TimeoutExpired:
                    status = None
                step.said = [] if status == expected else ["(exit code %s)" % status]
                self.app = None if status is not None else self.app
                print("== %s" % step.action)
            else:
                if self.app is None or self.app.poll() is not None:
                    raise Failure("the program has ended before step %d (%s)" % (step.number, step.action))
                offset = self.log.size()
                moment = seconds_since_midnight()
                pattern, count, timeout = self.act(step.action)
                running = lambda: self.app.poll() is None
                seen = self.log.wait_for(offset, pattern, count, timeout, running)
                # Under load Orca may pause between the utterances of one
                # step longer than the quiet that ends it.
                self.wait_speech(offset, step.least_said())
                quiet = self.log.wait_quiet(STEP_TIMEOUT, offset)
                spoken = utterances(self.log.text(offset))
                step.said = [text for _, text in spoken]
                # A key that ends the program may end it before it has told
                # Orca of the key's release; a click is not always logged.
                if not seen and running() and step.action.split()[0] not in ("click", "drag"):
                    step.said.append("(Orca logged no key release)")
                if not quiet:
                    step.said.append("(Orca's log did not settle)")
                if spoken:
                    self.latencies.append(max(0.0, spoken[0][0] - moment))
                self.report_step(step, moment, spoken)
                if step.action == "copy":
                    table = self.clipboard_table()
                    for waiting in pending:
                        check(waiting, table)
                    pending = []
            if step.needs_table() and step.action != "copy":
                pending.append(step)
            else:
                check(step, table)
        if pending:
            raise Failure("steps %s need a `copy` after them" % ", ".join(str(s.number) for s in pending))
        if self.app is not None:
            self.app.kill()
            self.app.wait()
            self.app = None
            raise Failure("the program still ran at the end of its section")

    def report_step(self, step, moment, spoken=None):
        print("== %s" % step.action)
        if spoken is None:
            for text in step.said:
                print("    %s" % text)
            return
        for at, text in spoken:
            print("  %+6d ms  %s" % ((at - moment) * 1000, text))
        for text in step.said[len(spoken):]:
            print("    %s" % text)
        if not step.said:
            print("    (silence)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wrapper", required=True)
    parser.add_argument("--orca", required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--program", action="append", default=[])
    parser.add_argument("steps")
    args = parser.parse_args()

    began = time.monotonic()
    session = Session(args)
    sections = parse_steps(args.steps)
    error = None
    try:
        for header, steps in sections:
            session.run_section(header, steps)
    except Failure as failure:
        error = str(failure)
    finally:
        if session.app is not None:
            session.app.kill()
        session.stop_orca()

    failed = [s for _, steps in sections for s in steps if s.problem]
    for step in failed:
        print("FAIL step %d (%s): Orca said %s; %s" % (
            step.number, step.action,
            " | ".join(repr(s) for s in step.said) or "nothing", step.problem))
    if error:
        print("FAIL: %s" % error)
    if session.latencies:
        print("[figures] Orca: %.0f s in all, speech %.0f ms after a step (median), %.0f ms at most; "
              "%d of %d key events passed Qt's 100 ms wait for Orca's answer" % (
                  time.monotonic() - began,
                  statistics.median(session.latencies) * 1000,
                  max(session.latencies) * 1000,
                  session.late_keys(), session.key_events))
    return 1 if failed or error else 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
