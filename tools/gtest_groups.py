#!/usr/bin/env python3
"""Runs a test program's tests one suite per process.

Starting a test program costs about a second of processor time (the
sanitizers' shadow memory, relocations, the library's class registration),
more than most tests take; one process per test spent most of `make test`
on starting programs. Each suite now runs in one process, and a suite
passes only when every one of its tests passes there.

A test that fails in the shared process is then run again alone, in a fresh
process, to say what kind of fault it is: one that fails alone too, or one
that depends on what ran before it (state a test leaves behind, code that
works only the first time in a process). Both runs are printed, and both
kinds fail the suite: an order dependence is a fault the program has.

A test that crashes the process ends it: the tests after it run on in a
fresh process, and the crash fails the suite. The one exception is named in
KNOWN_CRASHES below: a crash whose report carries its mark is run again
alone, and passing there lets the suite pass, with both runs printed.

A process that does not end once its tests are done (a destructor that
waits for ever, a thread left running that an exit waits for) is ended
after EXIT_GRACE seconds and fails the suite. A suite whose every test
skipped checked nothing: it exits with SKIP_CODE, which CTest reports as
skipped, not passed, and fails where the environment variable CI is set
(CI means every dependency is there). A program that lists no test fails
its discovery, and so the build.

The runner stops what it started: each program runs in a session of its
own, which SIGTERM, SIGINT or SIGHUP to the runner ends before the runner
itself ends, and the program is killed if the runner dies without a word
(SIGKILL); what is left in a program's session when it ends is ended too.

  gtest_groups.py discover OUT NAME LABELS WORKDIR [SECONDS] -- LAUNCHER... PROGRAM
      lists the program's suites and writes OUT, a CTest file with one test
      per suite ("NAME:SUITE"); LABELS is a list separated by ';' or "-".
      Beside it, OUT.json holds each suite's tests. With SECONDS,
      neighbouring suites that each take less than BATCH_SUITE_BELOW
      seconds share one process of up to SECONDS: a test named after the
      first of them ("NAME:SUITE+N", for N more) runs them with `batch`,
      and each suite's own test, which CTest runs after it, says with
      `report` how that suite came out. A process start costs more than
      most short suites take.
  gtest_groups.py run LIST SUITE -- LAUNCHER... PROGRAM
      runs one suite as described above, with its tests from LIST (the
      OUT.json of discover); exits 0 when every test passed or skipped (but
      not all skipped), SKIP_CODE when every test skipped, 1 otherwise.
      SUITE may also be NAME=SUITE,SUITE...: those suites, in the program's
      order, run as one under that name, all in one process as a long
      session of the program is one. A fault that builds up over many tests
      (state that one suite's tests leave and another's trip over, a store
      that fills) then fails it, where each suite in its own process passes.
      "*" there names every suite of the program, and "-SUITE" or
      "-SUITE.TEST" leaves that suite or test out (it must exist).
  gtest_groups.py batch LIST RESULTS NAME SUITE,SUITE... -- LAUNCHER... PROGRAM
      runs the suites as `run` runs NAME=SUITE,..., and writes in the
      folder RESULTS what each suite came to: its tests' output, the
      verdicts on them and the status its own `run` would exit with. When
      the shared process ends badly once every test passed, each suite
      runs again in a process of its own to say which one does it. Exits
      0 when it could run them, whatever they came to.
  gtest_groups.py report RESULTS SUITE
      prints what `batch` wrote of the suite and exits with its status;
      fails when there is none (its process did not run to its end).
"""

import ctypes
import json
import os
import re
import signal
import subprocess
import sys
import threading
import time

# A test run alone gets what the per-test runs got before.
ALONE_TIMEOUT = 120
# Seconds a grouped suite may take for each of its tests.
PER_TEST_TIMEOUT = 30
# Seconds a program may take to end once it has said its tests are done:
# its global tear-down, static destructors and the leak checker's pass.
EXIT_GRACE = 60
# The exit status of a suite whose every test skipped; the test's
# SKIP_RETURN_CODE.
SKIP_CODE = 77
# Seconds each test took in `make test`, given to CTest as the suite's COST:
# CTest starts the costliest first, so a long suite does not start last and
# keep one core busy while the others have nothing left to run. A fresh
# build has no timings of its own; after a run CTest's own take over.
COSTS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "test_costs.txt")

# Crashes outside the project's code that a second run may pass, each with
# the program it happens in, a pattern its crash report matches and why it
# is given a second chance. Nothing else is run again to decide a result.
KNOWN_CRASHES = []

# Suites that need a process of their own, each with its program and why:
# they are never run with other suites in one process.
OWN_PROCESS = [
    ("test_app", "MainWindowOnATallScreen",
     "sizes the headless screen, which a process makes once, with its first window"),
]

RUN_LINE = re.compile(r"\[ RUN      \] (\S+)")
END_LINE = re.compile(r"\[ *(OK|FAILED|SKIPPED) *\] (\S+) \(")
# The line gtest writes after the last test and the global tear-down.
DONE_LINE = re.compile(r"^\[==========\] \d+ tests? from \d+ test suites? ran\.")

# The sessions of the programs this runner started, by their leader's pid,
# each with its Popen, until the runner has ended what is left of them.
STARTED = {}

PR_SET_PDEATHSIG = 1
LIBC = ctypes.CDLL(None, use_errno=True)


def die_with_runner(runner):
    """In the child, before exec: killed when the runner dies, however it
    dies. The signal is tied to the thread that forked, the runner's main
    thread, which lives as long as the runner."""
    LIBC.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
    if os.getppid() != runner:  # the runner died before the line above
        os._exit(1)


def end_session(pid, gently=False):
    """Ends whatever is left of the session that the program `pid` leads.
    Gently: SIGTERM first, and a moment for the program and its servers to
    end as they do on it (an X server removes its socket and lock)."""
    try:
        if gently:
            os.killpg(pid, signal.SIGTERM)
            proc = STARTED.get(pid)
            deadline = time.monotonic() + 3
            while proc is not None and proc.poll() is None and time.monotonic() < deadline:
                time.sleep(0.05)
        os.killpg(pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


def stopped(signum, frame):
    """SIGTERM, SIGINT or SIGHUP: the run is stopped from outside (CTest's
    time-out, Ctrl+C, a killed make). The programs' sessions go first."""
    for pid in list(STARTED):
        end_session(pid, gently=True)
    print(f"gtest_groups.py: stopped by signal {signum}; the programs it started are ended",
          flush=True)
    signal.signal(signum, signal.SIG_DFL)
    os.kill(os.getpid(), signum)


def split_command(argv):
    if "--" not in argv:
        sys.exit("gtest_groups.py: the command follows --")
    i = argv.index("--")
    return argv[:i], argv[i + 1:]


def list_tests(command):
    """The program's suites in their order, each with its enabled tests."""
    out = subprocess.run(command + ["--gtest_list_tests"], check=True,
                         stdout=subprocess.PIPE, universal_newlines=True,
                         timeout=120).stdout
    suites = []
    for line in out.splitlines():
        if not line.strip() or line.startswith("Running main()"):
            continue
        name = line.split("#", 1)[0].strip()
        if not line.startswith(" "):
            suites.append((name.rstrip("."), []))
        elif suites:
            suites[-1][1].append(name)
    enabled = []
    for suite, tests in suites:
        if suite.startswith("DISABLED_") or "/DISABLED_" in suite:
            continue
        tests = [t for t in tests if not t.startswith("DISABLED_")]
        if tests:
            enabled.append((suite, tests))
    return enabled


def cmake_quote(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace(";", "\\;") + '"'


def read_costs(path):
    """The table of COSTS_FILE: a test's name and its seconds on each line,
    "#" starting a comment."""
    costs = {}
    try:
        with open(path) as f:
            for line in f:
                words = line.split("#", 1)[0].split()
                if len(words) == 2:
                    costs[words[0]] = float(words[1])
    except FileNotFoundError:
        pass
    return costs


def discover(args):
    head, command = split_command(args)
    out, name, labels, workdir = head[:4]
    batch_cost = float(head[4]) if len(head) > 4 else 0
    labels = "" if labels == "-" else labels
    me = os.path.abspath(__file__)
    lines = []
    costs = read_costs(COSTS_FILE)
    suites = list_tests(command)
    listing = out + ".json"
    results = out + ".results"
    if not suites:
        # Nothing would be run, and nothing would say so: the program's
        # tests were left out of it, or its listing is broken.
        for stale in (out, listing):
            if os.path.exists(stale):
                os.remove(stale)
        sys.exit(f"gtest_groups.py: {command[-1]} lists no test; {name} would check nothing")

    def cost(suite, tests):
        # The longest suites first, so that two cores end together. A suite
        # not in the table: about a second a test, five for the X server's
        # tests, which each start a server and often a program.
        return costs.get(f"{name}:{suite}",
                         len(tests) * (5 if "x11" in labels.split(";") else 1))

    def add(test, words, props):
        lines.append(f"add_test({cmake_quote(test)} " + " ".join(cmake_quote(w) for w in words) + ")")
        props = [f"WORKING_DIRECTORY {cmake_quote(workdir)}"] + props
        if labels:
            props.append(f"LABELS {cmake_quote(labels)}")
        lines.append(f"set_tests_properties({cmake_quote(test)} PROPERTIES " + " ".join(props) + ")")

    own = {suite for program, suite, _ in OWN_PROCESS if program == name}
    for group in batches(suites, lambda suite, tests: (
            float("inf") if suite in own else cost(suite, tests)), batch_cost):
        if len(group) == 1:
            suite, tests = group[0]
            add(f"{name}:{suite}", [sys.executable, me, "run", listing, suite, "--"] + command, [
                # The shared process, the grace at its end and one test alone.
                f"TIMEOUT {group_timeout(len(tests)) + EXIT_GRACE + ALONE_TIMEOUT}",
                f"SKIP_RETURN_CODE {SKIP_CODE}",
                f"COST {cost(suite, tests):g}"])
            continue
        # Short suites share a process: the test named after the first
        # runs them, and each suite's own test says how that suite came out.
        shared = f"{name}:{group[0][0]}+{len(group) - 1}"
        count = sum(len(tests) for _, tests in group)
        add(shared, [sys.executable, me, "batch", listing, results, shared,
                     ",".join(suite for suite, _ in group), "--"] + command, [
            # The shared process, each suite again in its own after a fault
            # at the end, and one test alone.
            f"TIMEOUT {2 * group_timeout(count) + (len(group) + 1) * EXIT_GRACE + ALONE_TIMEOUT}",
            f"COST {sum(cost(suite, tests) for suite, tests in group):g}",
            f"FIXTURES_SETUP {cmake_quote(shared)}"])
        for suite, tests in group:
            add(f"{name}:{suite}", [sys.executable, me, "report", results, suite], [
                "TIMEOUT 60", f"SKIP_RETURN_CODE {SKIP_CODE}",
                f"FIXTURES_REQUIRED {cmake_quote(shared)}"])
    with open(listing + ".tmp", "w") as f:
        json.dump(dict(suites), f)
    os.replace(listing + ".tmp", listing)
    with open(out + ".tmp", "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(out + ".tmp", out)


# A suite that takes less than this (seconds in the table of costs) may
# share its process with the suites beside it; a longer one keeps its own
# and starts early, in the order of its cost.
BATCH_SUITE_BELOW = 10


def batches(suites, cost, batch_cost):
    """The suites in the program's order, cut into groups that each run in
    one process: neighbouring short suites together, up to `batch_cost`
    seconds a group, every other suite alone."""
    groups = []
    group, seconds = [], 0
    for suite, tests in suites:
        c = cost(suite, tests)
        if c >= BATCH_SUITE_BELOW or c > batch_cost:
            groups.append([(suite, tests)])
            continue
        if group and seconds + c > batch_cost:
            groups.append(group)
            group, seconds = [], 0
        group.append((suite, tests))
        seconds += c
    if group:
        groups.append(group)
    return groups


# A suite of a few long tests (the redraw checks' seeded walks, about a
# minute or more each under the sanitizers) gets room for a loaded machine: the
# allowance catches a hang, not a slow test.
GROUP_TIMEOUT_MIN = 360


def group_timeout(count):
    return max(PER_TEST_TIMEOUT * count + 60, GROUP_TIMEOUT_MIN)


def gtest_filter(tests, listed=None):
    """The filter that runs `tests`: a suite whose every test the listing
    `listed` (of discover) holds is named "SUITE.*". A whole program's
    tests named one by one pass the size of one argument that the system
    allows (128 KiB)."""
    whole = set()
    if listed:
        given = set(tests)
        whole = {s for s in listed if all(f"{s}.{t}" in given for t in listed[s])}
    patterns = []
    for test in tests:
        suite = test.split(".", 1)[0]
        if suite not in whole:
            patterns.append(test)
        elif not patterns or patterns[-1] != f"{suite}.*":
            patterns.append(f"{suite}.*")
    return ":".join(patterns)


class Run:
    """One process of the test program: what each test came to, in order.

    outcome maps a test to "passed", "skipped", "failed" or "crashed" (the
    process ended, or ran out of time, while it ran); tests it did not
    reach are not in it. text is everything the process wrote, both
    streams. hung says that the process did not end by itself after its
    last test: it ran out of time, or of the grace after gtest said it was
    done."""

    def __init__(self, command, tests, timeout, title, listed=None):
        self.order = []
        self.outcome = {}
        self.lines = []
        self.code = None
        self.timed_out = False
        self.done_at = None  # when gtest said its tests were done
        self.span = {}  # each test: the first and after-last of its lines
        print(f"gtest_groups.py: ---- {title} ----", flush=True)
        proc = subprocess.Popen(command + ["--gtest_filter=" + gtest_filter(tests, listed)],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                start_new_session=True,
                                preexec_fn=lambda runner=os.getpid(): die_with_runner(runner))
        STARTED[proc.pid] = proc
        reader = threading.Thread(target=self._read, args=(proc.stdout,), daemon=True)
        reader.start()
        deadline = time.monotonic() + timeout
        late = None
        while self.code is None:
            try:
                self.code = proc.wait(timeout=0.2)
            except subprocess.TimeoutExpired:
                now = time.monotonic()
                if self.done_at is not None and now > self.done_at + EXIT_GRACE:
                    late = f"did not end within {EXIT_GRACE} s of its last test"
                elif now > deadline:
                    late = f"out of time after {timeout} s"
                if late:
                    self.timed_out = True
                    end_session(proc.pid, gently=True)
                    self.code = proc.wait()
        # What the program started and left running in its session (it may
        # hold the pipe) ends with it.
        end_session(proc.pid)
        del STARTED[proc.pid]
        reader.join(timeout=10)
        running = self.order[-1] if self.order and self.order[-1] not in self.outcome else None
        if running:
            self.outcome[running] = "out of time" if self.timed_out else "crashed"
        self.hung = self.timed_out and not running
        self.late = late
        print(f"gtest_groups.py: ---- end of {title}: "
              + (late if self.timed_out else f"exit status {self.code}")
              + " ----", flush=True)

    def _read(self, stream):
        current = None
        for raw in iter(stream.readline, b""):
            sys.stdout.buffer.write(raw)
            sys.stdout.flush()
            line = raw.decode("utf-8", "replace")
            self.lines.append(line)
            m = RUN_LINE.search(line)
            if m:
                current = m.group(1)
                # A death test's child process may name its test again.
                if current not in self.order:
                    self.order.append(current)
                    self.span[current] = [len(self.lines) - 1, None]
                continue
            m = END_LINE.search(line)
            if m and m.group(2) == current:
                self.span[current][1] = len(self.lines)
                self.outcome[current] = {"FAILED": "failed", "SKIPPED": "skipped"}.get(
                    m.group(1), "passed")
                current = None
                continue
            if DONE_LINE.search(line):
                self.done_at = time.monotonic()

    def text_of(self, test):
        """What the process wrote while `test` ran (to its end, when it did
        not end)."""
        if test not in self.span:
            return ""
        first, end = self.span[test]
        return "".join(self.lines[first:end])

    def text_from(self, test):
        """What the process wrote from the start of `test` on."""
        for i, line in enumerate(self.lines):
            m = RUN_LINE.search(line)
            if m and m.group(1) == test:
                return "".join(self.lines[i:])
        return "".join(self.lines)


def known_crash(program, text):
    for name, where, mark, why in KNOWN_CRASHES:
        if where == program and re.search(mark, text):
            return name, why
    return None


def where_it_ran(after, of_its):
    """Where a test ran in its shared process, after the tests `after`."""
    return (f"after {len(after)} test(s) {of_its}, the last {after[-1]}"
            if after else "first in its process")


class Checked:
    """The tests `expected` of a program run in shared processes, as `run`
    describes, each that did not pass run again alone.

    outcome maps each test to what it came to in the shared process;
    verdicts maps each test that did not pass to its verdict and whether
    it fails its suite; exit_fault says how the last shared process ended
    badly after every test passed (None when it ended well); text maps each
    test to what the processes wrote while it ran, the run alone included."""

    def __init__(self, command, expected, label, of_its, skips_alone=False, listed=None):
        program = os.path.basename(command[-1])
        self.outcome = {}
        self.text = {t: "" for t in expected}
        before = {}  # each test that did not pass: the tests run before it
        crash_text = {}
        left = list(expected)
        self.exit_fault = None
        part = 0
        # The tests in one process; after a crash the tests not yet reached
        # go on in a fresh one.
        while left:
            part += 1
            title = f"{label}, in one process" + (f" (part {part}, after a crash)" if part > 1 else "")
            grouped = Run(command, left, group_timeout(len(left)), title, listed)
            for i, test in enumerate(grouped.order):
                result = grouped.outcome.get(test)
                if result is None:
                    continue
                self.outcome[test] = result
                self.text[test] = grouped.text_of(test)
                if result != "passed":
                    before[test] = grouped.order[:i]
                    if result != "failed":
                        crash_text[test] = grouped.text_from(test)
            reached = [t for t in left if t in grouped.outcome]
            if not reached:
                for test in left:
                    self.outcome[test] = "crashed"
                    self.text[test] = "".join(grouped.lines)
                    before[test] = []
                    crash_text[test] = "".join(grouped.lines)
                break
            left = [t for t in left if t not in grouped.outcome]
            if not left and grouped.hung:
                # Its tests were done but the process did not end (a destructor
                # waiting for ever, a thread an exit waits for): a program that
                # hangs at its end hangs its user's too.
                self.exit_fault = f"did not end: {grouped.late}; it was killed"
            elif not left and grouped.code != 0 and \
                    all(r in ("passed", "skipped") for r in grouped.outcome.values()):
                # Every test passed but the process did not end well (a leak, a
                # crash at exit): that fails the suite, as it failed the test before.
                self.exit_fault = f"ended with {grouped.code}"
        self.bad = [t for t in expected if self.outcome.get(t) not in ("passed", "skipped")]
        # Skipped in the company of other suites: alone too? A test that
        # checks only in a fresh process would otherwise be lost unseen.
        skipped = [t for t in expected if skips_alone and self.outcome.get(t) == "skipped"]
        # Each test that did not pass in the shared process, again alone: the
        # second run says what kind of fault it is, and fails the suite all
        # the same, but for a known crash.
        self.verdicts = {}
        for test in skipped:
            alone = Run(command, [test], ALONE_TIMEOUT, f"{test}, skipped in one process, alone")
            if alone.outcome.get(test) == "skipped":
                continue
            self.text[test] += "".join(alone.lines)
            where = where_it_ran(before.get(test, []), of_its)
            came = "passed" if alone.outcome.get(test) == "passed" and alone.code == 0 else "FAILED"
            self.verdicts[test] = (f"{test}: skipped in one process ({where}), but {came} "
                                   "alone: what it checks depends on what ran before it", True)
        for test in self.bad:
            alone = Run(command, [test], ALONE_TIMEOUT, f"{test}, alone")
            self.text[test] += "".join(alone.lines)
            passes_alone = alone.outcome.get(test) == "passed" and alone.code == 0
            alone_word = "skipped alone" if alone.outcome.get(test) == "skipped" else "FAILED alone too"
            where = where_it_ran(before.get(test, []), of_its)
            known = (known_crash(program, crash_text[test])
                     if self.outcome[test] == "crashed" else None)
            if not passes_alone:
                self.verdicts[test] = (f"{test}: {self.outcome[test]} in one process ({where}), "
                                       f"and {alone_word}", True)
            elif known:
                self.verdicts[test] = (f"{test}: crashed in one process ({where}), passed alone; "
                                       f"a known crash, {known[0]} ({known[1]}): passes on its "
                                       "second run", False)
            else:
                self.verdicts[test] = (f"{test}: {self.outcome[test]} in one process ({where}), "
                                       "but passed alone: it depends on what ran before it (state "
                                       "left behind, code that works only the first time in a "
                                       "process) or on timing (a race that a busy machine shows)",
                                       True)

    def result(self, tests, name):
        """The exit status for the tests `tests` (a suite, or the suites run
        as one) named `name`, and its closing lines."""
        bad = [t for t in tests if t in self.verdicts]
        lines = []
        if not bad and self.exit_fault is None:
            if any(self.outcome.get(t) == "passed" for t in tests):
                return 0, lines
            lines.append(f"gtest_groups.py: every test of {name} skipped: it checked nothing")
            if "CI" in os.environ:
                # Where CI is set every dependency is there: a skip is a fault.
                lines.append(f"gtest_groups.py: {name} FAILED (CI is set)")
                return 1, lines
            return SKIP_CODE, lines
        failed = self.exit_fault is not None or any(self.verdicts[t][1] for t in bad)
        lines.append(f"gtest_groups.py: {name}:")
        lines += ["  " + self.verdicts[t][0] for t in bad]
        if self.exit_fault is not None:
            lines.append(f"  its tests were done, but the process {self.exit_fault}")
        lines.append(f"gtest_groups.py: {name} {'FAILED' if failed else 'passed'}")
        return (1 if failed else 0), lines


def read_listing(listing, names):
    """The listing of discover, or None (said) when a suite named is not in it."""
    with open(listing) as f:
        listed = json.load(f)
    for name in names:
        if not listed.get(name):
            print(f"gtest_groups.py: no suite {name}")
            return None
    return listed


def chosen_tests(listed, names):
    """The tests that NAME=SUITE,... runs, in the program's order, or None
    (said) when a name is not the program's: each named suite; "*", every
    suite; "-SUITE" or "-SUITE.TEST", not that suite or test."""
    wanted = [n for n in names if not n.startswith("-")]
    left_out = {n[1:] for n in names if n.startswith("-")}
    everything = "*" in wanted
    tests = [f"{s}.{t}" for s in listed for t in listed[s]]
    for name in left_out:
        if name not in listed and name not in tests:
            # A stale exclusion would hide its test's return unseen.
            print(f"gtest_groups.py: no suite or test {name} to leave out")
            return None
    return [t for t in tests
            if (everything or t.split(".", 1)[0] in wanted)
            and t not in left_out and t.split(".", 1)[0] not in left_out]


def run(args):
    head, command = split_command(args)
    listing, suite = head
    # NAME=SUITE,SUITE...: several suites as one, in the program's order.
    suite, _, names = suite.partition("=")
    names = names.split(",") if names else [suite]
    listed = read_listing(listing, [n for n in names if n != "*" and not n.startswith("-")])
    if listed is None:
        return 1
    expected = chosen_tests(listed, names)
    if expected is None:
        return 1
    checked = Checked(command, expected, suite,
                      "of its suite" if len(names) == 1 else "in its process", listed=listed)
    code, lines = checked.result(expected, suite)
    for line in lines:
        print(line)
    return code


def result_path(results, suite):
    return os.path.join(results, suite + ".json")


def batch(args):
    """Runs short suites of a program in one process, and writes each one's
    result in RESULTS for `report`; fails only where it could not run them."""
    head, command = split_command(args)
    listing, results, name, names = head
    names = names.split(",")
    os.makedirs(results, exist_ok=True)
    # No suite reads what an earlier run left.
    for suite in names:
        if os.path.exists(result_path(results, suite)):
            os.remove(result_path(results, suite))
    listed = read_listing(listing, names)
    if listed is None:
        return 1
    tests = {s: [f"{s}.{t}" for t in listed[s]] for s in listed if s in names}
    expected = [t for s in tests for t in tests[s]]
    checked = Checked(command, expected, name, "in its process", skips_alone=True)
    singles = None
    if checked.exit_fault is not None:
        # The process of several suites ended badly once their tests were
        # done (a leak, a crash at exit, a hang): each suite in a process
        # of its own says which of them does it.
        singles = {s: Checked(command, tests[s], f"{s}, in a process of its own", "of its suite")
                   for s in tests}
    for suite, its in tests.items():
        if singles is None:
            code, lines = checked.result(its, suite)
            text = "".join(checked.text[t] for t in its)
        else:
            code, lines = singles[suite].result(its, suite)
            text = "".join(singles[suite].text[t] for t in its)
            lines.insert(0, f"gtest_groups.py: the process of {name} {checked.exit_fault} once "
                         "its tests were done; each of its suites then ran in a process of its own")
            if code in (0, SKIP_CODE) and not any(singles[s].exit_fault for s in singles):
                code = 1
                lines.append(f"gtest_groups.py: {suite} FAILED: no suite of {name} does so in a "
                             "process of its own; it depends on what ran before it")
        with open(result_path(results, suite) + ".tmp", "w") as f:
            json.dump({"code": code, "text": text + "".join(line + "\n" for line in lines)}, f)
        os.replace(result_path(results, suite) + ".tmp", result_path(results, suite))
    return 0


def report(args):
    """Says what `batch` found of one suite, and exits as the suite's own run would."""
    results, suite = args
    try:
        with open(result_path(results, suite)) as f:
            found = json.load(f)
    except (OSError, ValueError):
        print(f"gtest_groups.py: no result for {suite}: the process of its suites did not run "
              "to its end")
        return 1
    sys.stdout.write(found["text"])
    return found["code"]


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("discover", "run", "batch", "report"):
        sys.exit(__doc__)
    if sys.argv[1] == "discover":
        discover(sys.argv[2:])
        return 0
    if sys.argv[1] == "report":
        return report(sys.argv[2:])
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, stopped)
    return (batch if sys.argv[1] == "batch" else run)(sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
