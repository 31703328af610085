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

  gtest_groups.py discover OUT NAME LABELS WORKDIR -- LAUNCHER... PROGRAM
      lists the program's suites and writes OUT, a CTest file with one test
      per suite ("NAME:SUITE"); LABELS is a list separated by ';' or "-".
      Beside it, OUT.json holds each suite's tests.
  gtest_groups.py run LIST SUITE -- LAUNCHER... PROGRAM
      runs one suite as described above, with its tests from LIST (the
      OUT.json of discover); exits 0 when every test passed or skipped (but
      not all skipped), SKIP_CODE when every test skipped, 1 otherwise.
      SUITE may also be NAME=SUITE,SUITE...: those suites, in the program's
      order, run as one under that name, all in one process as a long
      session of the program is one. A fault that builds up over many tests
      (state that one suite's tests leave and another's trip over, a store
      that fills) then fails it, where each suite in its own process passes.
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
    out, name, labels, workdir = head
    labels = "" if labels == "-" else labels
    me = os.path.abspath(__file__)
    lines = []
    costs = read_costs(COSTS_FILE)
    suites = list_tests(command)
    listing = out + ".json"
    if not suites:
        # Nothing would be run, and nothing would say so: the program's
        # tests were left out of it, or its listing is broken.
        for stale in (out, listing):
            if os.path.exists(stale):
                os.remove(stale)
        sys.exit(f"gtest_groups.py: {command[-1]} lists no test; {name} would check nothing")
    for suite, tests in suites:
        test = f"{name}:{suite}"
        words = [sys.executable, me, "run", listing, suite, "--"] + command
        lines.append(f"add_test({cmake_quote(test)} " + " ".join(cmake_quote(w) for w in words) + ")")
        props = [
            f"WORKING_DIRECTORY {cmake_quote(workdir)}",
            # The shared process, the grace at its end and one test alone.
            f"TIMEOUT {group_timeout(len(tests)) + EXIT_GRACE + ALONE_TIMEOUT}",
            f"SKIP_RETURN_CODE {SKIP_CODE}",
            # The longest suites first, so that two cores end together. A
            # suite not in the table: about a second a test, five for the X
            # server's tests, which each start a server and often a program.
            f"COST {costs.get(test, len(tests) * (5 if 'x11' in labels.split(';') else 1)):g}",
        ]
        if labels:
            props.append(f"LABELS {cmake_quote(labels)}")
        lines.append(f"set_tests_properties({cmake_quote(test)} PROPERTIES " + " ".join(props) + ")")
    with open(listing + ".tmp", "w") as f:
        json.dump(dict(suites), f)
    os.replace(listing + ".tmp", listing)
    with open(out + ".tmp", "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(out + ".tmp", out)


# A suite of a few long tests (the redraw checks' seeded walks, about a
# minute or more each under the sanitizers) gets room for a loaded machine: the
# allowance catches a hang, not a slow test.
GROUP_TIMEOUT_MIN = 360


def group_timeout(count):
    return max(PER_TEST_TIMEOUT * count + 60, GROUP_TIMEOUT_MIN)


class Run:
    """One process of the test program: what each test came to, in order.

    outcome maps a test to "passed", "skipped", "failed" or "crashed" (the
    process ended, or ran out of time, while it ran); tests it did not
    reach are not in it. text is everything the process wrote, both
    streams. hung says that the process did not end by itself after its
    last test: it ran out of time, or of the grace after gtest said it was
    done."""

    def __init__(self, command, tests, timeout, title):
        self.order = []
        self.outcome = {}
        self.lines = []
        self.code = None
        self.timed_out = False
        self.done_at = None  # when gtest said its tests were done
        print(f"gtest_groups.py: ---- {title} ----", flush=True)
        proc = subprocess.Popen(command + ["--gtest_filter=" + ":".join(tests)],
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
                continue
            m = END_LINE.search(line)
            if m and m.group(2) == current:
                self.outcome[current] = {"FAILED": "failed", "SKIPPED": "skipped"}.get(
                    m.group(1), "passed")
                current = None
                continue
            if DONE_LINE.search(line):
                self.done_at = time.monotonic()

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


def run(args):
    head, command = split_command(args)
    listing, suite = head
    with open(listing) as f:
        listed = json.load(f)
    # NAME=SUITE,SUITE...: several suites as one, in the program's order.
    suite, _, names = suite.partition("=")
    names = names.split(",") if names else [suite]
    for name in names:
        if not listed.get(name):
            print(f"gtest_groups.py: no suite {name}")
            return 1
    expected = [f"{s}.{t}" for s in listed if s in names for t in listed[s]]
    of_its = "of its suite" if len(names) == 1 else "in its process"
    program = os.path.basename(command[-1])
    # The suite in one process; after a crash the tests not yet reached go
    # on in a fresh one.
    outcome = {}
    before = {}  # each test that did not pass: the tests run before it
    crash_text = {}
    left = list(expected)
    exit_fault = None
    part = 0
    while left:
        part += 1
        title = f"{suite}, in one process" + (f" (part {part}, after a crash)" if part > 1 else "")
        grouped = Run(command, left, group_timeout(len(left)), title)
        for i, test in enumerate(grouped.order):
            result = grouped.outcome.get(test)
            if result is None:
                continue
            outcome[test] = result
            if result != "passed":
                before[test] = grouped.order[:i]
                if result != "failed":
                    crash_text[test] = grouped.text_from(test)
        reached = [t for t in left if t in grouped.outcome]
        if not reached:
            for test in left:
                outcome[test] = "crashed"
                before[test] = []
                crash_text[test] = "".join(grouped.lines)
            break
        left = [t for t in left if t not in grouped.outcome]
        if not left and grouped.hung:
            # Its tests were done but the process did not end (a destructor
            # waiting for ever, a thread an exit waits for): a program that
            # hangs at its end hangs its user's too.
            exit_fault = f"did not end: {grouped.late}; it was killed"
        elif not left and grouped.code != 0 and \
                all(r in ("passed", "skipped") for r in grouped.outcome.values()):
            # Every test passed but the process did not end well (a leak, a
            # crash at exit): that fails the suite, as it failed the test before.
            exit_fault = f"ended with {grouped.code}"
    bad = [t for t in expected if outcome.get(t) not in ("passed", "skipped")]
    if not bad and exit_fault is None:
        if any(outcome.get(t) == "passed" for t in expected):
            return 0
        print(f"gtest_groups.py: every test of {suite} skipped: it checked nothing")
        if "CI" in os.environ:
            # Where CI is set every dependency is there: a skip is a fault.
            print(f"gtest_groups.py: {suite} FAILED (CI is set)")
            return 1
        return SKIP_CODE
    # Each test that did not pass in the suite's process, again alone: the
    # second run says what kind of fault it is, and fails the suite all the same,
    # but for a known crash.
    verdicts = []
    failed = exit_fault is not None
    for test in bad:
        alone = Run(command, [test], ALONE_TIMEOUT, f"{test}, alone")
        passes_alone = alone.outcome.get(test) == "passed" and alone.code == 0
        alone_word = "skipped alone" if alone.outcome.get(test) == "skipped" else "FAILED alone too"
        after = before.get(test, [])
        where = (f"after {len(after)} test(s) {of_its}, the last {after[-1]}"
                 if after else "first in its process")
        known = (known_crash(program, crash_text[test])
                 if outcome[test] == "crashed" else None)
        if not passes_alone:
            verdicts.append(f"{test}: {outcome[test]} in one process ({where}), "
                            f"and {alone_word}")
            failed = True
        elif known:
            verdicts.append(f"{test}: crashed in one process ({where}), passed alone; "
                            f"a known crash, {known[0]} ({known[1]}): passes on its second run")
        else:
            verdicts.append(f"{test}: {outcome[test]} in one process ({where}), but passed "
                            "alone: it depends on what ran before it (state left behind, "
                            "code that works only the first time in a process) or on "
                            "timing (a race that a busy machine shows)")
            failed = True
    print(f"gtest_groups.py: {suite}:")
    for v in verdicts:
        print("  " + v)
    if exit_fault is not None:
        print(f"  its tests were done, but the process {exit_fault}")
    print(f"gtest_groups.py: {suite} {'FAILED' if failed else 'passed'}")
    return 1 if failed else 0


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("discover", "run"):
        sys.exit(__doc__)
    if sys.argv[1] == "discover":
        discover(sys.argv[2:])
        return 0
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, stopped)
    return run(sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
