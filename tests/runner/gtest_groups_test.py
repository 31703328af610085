#!/usr/bin/env python3
"""Checks tools/gtest_groups.py against a small gtest program.

  gtest_groups_test.py PROGRAM CTEST
"""

import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
RUNNER = os.path.join(TOOLS, "gtest_groups.py")
PROGRAM = None
CTEST = None


def environment(ci=False, **added):
    """This process's environment without CI (or with it), with `added`."""
    env = {k: v for k, v in os.environ.items() if k != "CI"}
    if ci:
        env["CI"] = "true"
    env.update(added)
    return env


def tagged(tag):
    """The processes still running (not zombies) whose environment carries
    the tag: those started for one case, and all they started."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if f"ORDER_PROBE_TAG={tag}".encode() not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        if state != "Z":
            found.append(int(pid))
    return found


def wait_for(condition, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


class GtestGroupsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.out = os.path.join(cls.dir.name, "probe_suites.cmake")
        subprocess.run([sys.executable, RUNNER, "discover", cls.out, "probe", "-",
                        cls.dir.name, "--", PROGRAM], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def run_suite(self, suite, known=None, ci=False, added=None, **settings):
        """The runner's exit status and output for one suite; known, a list of
        known crashes put in place of the runner's own; ci, whether CI is
        set; added, variables added to the environment; settings, the
        runner's constants changed."""
        args = ["run", self.out + ".json", suite, "--", PROGRAM]
        if known is not None:
            settings["KNOWN_CRASHES"] = known
        if not settings:
            command = [sys.executable, RUNNER] + args
        else:
            sets = "; ".join(f"g.{k} = {v!r}" for k, v in settings.items())
            command = [sys.executable, "-c",
                       "import sys; sys.path.insert(0, sys.argv.pop(1)); import gtest_groups as g; "
                       f"{sets}; sys.exit(g.main())", TOOLS] + args
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              universal_newlines=True, timeout=60,
                              env=environment(ci, **(added or {})))
        return done.returncode, done.stdout

    def test_discover_lists_each_suite_as_one_test(self):
        with open(self.out) as f:
            text = f.read()
        for suite in ("Clean", "OrderDependent", "Crashes", "FailsAlways", "Counted"):
            self.assertIn(f'add_test("probe:{suite}"', text)

    def test_discover_gives_each_suite_its_cost_from_the_table(self):
        # A suite the table names takes its seconds there (another
        # program's suite of the same name does not count); any other
        # suite about a second for each of its tests.
        with tempfile.TemporaryDirectory() as d:
            table = os.path.join(d, "costs.txt")
            with open(table, "w") as f:
                f.write("# seconds\nprobe:Clean 123.5  # a comment\nother:Crashes 77\n")
            out = os.path.join(d, "probe_suites.cmake")
            subprocess.run([sys.executable, "-c",
                            "import sys; sys.path.insert(0, sys.argv.pop(1)); import gtest_groups as g; "
                            "g.COSTS_FILE = sys.argv.pop(1); sys.exit(g.main())", TOOLS, table,
                            "discover", out, "probe", "-", d, "--", PROGRAM], check=True)
            with open(out) as f:
                text = f.read()
            with open(out + ".json") as f:
                crashes = len(json.load(f)["Crashes"])
        costs = dict(re.findall(r'set_tests_properties\("probe:(\w+)" PROPERTIES .* COST (\S+?)\)?\n',
                                text + "\n"))
        self.assertEqual(costs["Clean"], "123.5", text)
        self.assertEqual(costs["Crashes"], str(crashes), text)

    def test_a_suite_that_passes_in_one_process_passes(self):
        code, out = self.run_suite("Clean")
        self.assertEqual(code, 0, out)
        self.assertNotIn("alone", out)

    def test_a_test_that_fails_in_its_suite_and_passes_alone_fails_the_suite(self):
        code, out = self.run_suite("OrderDependent")
        self.assertEqual(code, 1, out)
        # Both runs are shown, and the verdict names the test before it.
        self.assertIn("---- OrderDependent, in one process ----", out)
        self.assertIn("---- OrderDependent.NeedsACleanProcess, alone ----", out)
        self.assertIn("OrderDependent.NeedsACleanProcess: failed in one process (after 1 "
                      "test(s) of its suite, the last OrderDependent.LeavesState), but passed "
                      "alone", out)
        self.assertIn("OrderDependent FAILED", out)

    def test_a_crash_fails_the_suite_and_the_tests_after_it_still_run(self):
        code, out = self.run_suite("Crashes")
        self.assertEqual(code, 1, out)
        self.assertIn("Crashes, in one process (part 2, after a crash)", out)
        self.assertIn("[       OK ] Crashes.After", out)
        self.assertIn("Crashes.Dies: crashed in one process", out)
        self.assertIn("FAILED alone too", out)
        self.assertNotIn("Crashes.After:", out)

    def test_a_test_that_fails_alone_fails_the_suite(self):
        code, out = self.run_suite("FailsAlways")
        self.assertEqual(code, 1, out)
        self.assertIn("FailsAlways.Fails: failed in one process (first in its process), "
                      "and FAILED alone too", out)

    def test_only_a_named_known_crash_passes_on_its_second_run(self):
        code, out = self.run_suite("Counted")
        self.assertEqual(code, 1, out)
        self.assertIn("Counted.CrashesInCompany: crashed in one process", out)
        known = [("the probe's crash", "order_probe", "known crash mark", "a test of the runner")]
        code, out = self.run_suite("Counted", known)
        self.assertEqual(code, 0, out)
        self.assertIn("a known crash, the probe's crash (a test of the runner): passes on "
                      "its second run", out)
        # Another program's crash with the same mark is no exception.
        other = [("the probe's crash", "another_program", "known crash mark", "elsewhere")]
        code, out = self.run_suite("Counted", other)
        self.assertEqual(code, 1, out)

    def test_suites_run_as_one_fail_where_each_in_its_own_process_passes(self):
        for suite in ("Builds", "AfterOthers"):
            code, out = self.run_suite(suite)
            self.assertEqual(code, 0, out)
        # In the program's order, whatever the order named.
        for named in ("Builds,AfterOthers", "AfterOthers,Builds"):
            code, out = self.run_suite("Together=" + named)
            self.assertEqual(code, 1, out)
            self.assertIn("---- Together, in one process ----", out)
            self.assertIn("AfterOthers.CrashesAfterTheBuildUp: crashed in one process (after 1 "
                          "test(s) in its process, the last Builds.Up), but passed alone", out)
            self.assertIn("Together FAILED", out)
        # Suites that pass together pass; one the program lacks fails the run.
        code, out = self.run_suite("Together=Clean,Builds")
        self.assertEqual(code, 0, out)
        code, out = self.run_suite("Together=Clean,NoSuchSuite")
        self.assertEqual(code, 1, out)
        self.assertIn("no suite NoSuchSuite", out)

    def test_every_suite_but_those_left_out_run_as_one(self):
        # "*" and then what is left out: suites, or one test of one. The
        # probe's suites that fail, crash or wait are left out here.
        others = ",".join("-" + s for s in (
            "SkipsInCompany", "OrderDependent", "Crashes", "FailsAlways", "Counted",
            "HangsAtExit", "AllSkip", "SomeSkip", "WaitsToBeStopped", "WaitsToBeKilled"))
        code, out = self.run_suite("Whole=*," + others)
        self.assertEqual(code, 1, out)
        self.assertIn("[       OK ] Clean.Two", out)
        self.assertIn("AfterOthers.CrashesAfterTheBuildUp: crashed in one process (after 3 "
                      "test(s) in its process, the last Builds.Up), but passed alone", out)
        code, out = self.run_suite("Whole=*," + others + ",-AfterOthers.CrashesAfterTheBuildUp")
        self.assertEqual(code, 0, out)
        self.assertIn("[       OK ] Builds.Up", out)
        self.assertNotIn("AfterOthers", out)
        # What is left out must be the program's.
        code, out = self.run_suite("Whole=Clean,-NoSuchSuite")
        self.assertEqual(code, 1, out)
        self.assertIn("no suite or test NoSuchSuite to leave out", out)

    def test_a_whole_suite_is_filtered_by_its_name_alone(self):
        sys.path.insert(0, TOOLS)
        sys.dont_write_bytecode = True  # nothing written into the source tree
        try:
            import gtest_groups
        finally:
            sys.path.pop(0)
        listed = {"A": ["x", "y"], "B": ["z", "w"], "C": ["v"]}
        self.assertEqual(gtest_groups.gtest_filter(["A.x", "A.y", "B.z", "C.v"], listed),
                         "A.*:B.z:C.*")
        self.assertEqual(gtest_groups.gtest_filter(["A.x", "B.z"]), "A.x:B.z")

    def test_a_process_that_does_not_end_after_its_tests_passed_fails_the_suite(self):
        tag = uuid.uuid4().hex
        started = time.monotonic()
        code, out = self.run_suite("HangsAtExit", added={"ORDER_PROBE_TAG": tag}, EXIT_GRACE=2)
        self.assertEqual(code, 1, out)
        self.assertIn("[       OK ] HangsAtExit.LeavesAThreadRunning", out)
        self.assertIn("did not end within 2 s of its last test", out)
        self.assertIn("its tests were done, but the process did not end", out)
        self.assertIn("HangsAtExit FAILED", out)
        # Ended after the grace, not at the end of the suite's time, and
        # nothing of it is left.
        self.assertLess(time.monotonic() - started, 30, out)
        self.assertEqual(tagged(tag), [])

    def test_a_suite_whose_every_test_skipped_is_skipped_and_fails_under_ci(self):
        code, out = self.run_suite("AllSkip")
        self.assertEqual(code, 77, out)
        self.assertIn("every test of AllSkip skipped: it checked nothing", out)
        code, out = self.run_suite("AllSkip", ci=True)
        self.assertEqual(code, 1, out)
        self.assertIn("AllSkip FAILED (CI is set)", out)
        # A suite where some test checked something passes, under CI too.
        for ci in (False, True):
            code, out = self.run_suite("SomeSkip", ci=ci)
            self.assertEqual(code, 0, out)
        # CTest, given the tests as discovery writes them, says skipped,
        # not passed; under CI, failed.
        with open(os.path.join(self.dir.name, "CTestTestfile.cmake"), "w") as f:
            f.write(f'include("{self.out}")\n')
        for ci, said in ((False, "***Skipped"), (True, "***Failed")):
            done = subprocess.run([CTEST, "-R", "^probe:(AllSkip|SomeSkip)$"], cwd=self.dir.name,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  universal_newlines=True, timeout=60, env=environment(ci))
            lines = [line for line in done.stdout.splitlines() if "probe:" in line]
            self.assertTrue(any("probe:AllSkip" in line and said in line for line in lines),
                            done.stdout)
            self.assertTrue(any("probe:SomeSkip" in line and "Passed" in line for line in lines),
                            done.stdout)

    def test_short_suites_share_a_process_and_each_says_how_it_came_out(self):
        # Discovered with a number of seconds, short suites share one
        # process; CTest still shows each suite passed, failed or skipped,
        # with its own tests' output and the verdicts on them.
        suites = ("Clean", "FailsAlways", "Builds", "AfterOthers", "SkipsInCompany", "AllSkip",
                  "SomeSkip")
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "probe_suites.cmake")
            subprocess.run([sys.executable, RUNNER, "discover", out, "probe", "-", d, "30", "--",
                            "/usr/bin/env", "GTEST_FILTER=" + ":".join(s + ".*" for s in suites),
                            PROGRAM], check=True)
            with open(os.path.join(d, "CTestTestfile.cmake"), "w") as f:
                f.write(f'include("{out}")\n')
            done = subprocess.run([CTEST, "-V", "-R",
                                   "^probe:(Clean|FailsAlways|AfterOthers|SkipsInCompany|AllSkip)$"],
                                  cwd=d, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  universal_newlines=True, timeout=120, env=environment())
        said = {name: word for name, word in
                re.findall(r"Test +#\d+: probe:(\S+) \.+[\s*]*(\w+)", done.stdout)}
        # The process that ran them, pulled in by the suites asked for.
        self.assertEqual(said.pop("Clean+6"), "Passed", done.stdout)
        self.assertEqual(said, {"Clean": "Passed", "FailsAlways": "Failed", "AfterOthers": "Failed",
                                "SkipsInCompany": "Failed", "AllSkip": "Skipped"}, done.stdout)
        # Each suite's own test shows its tests and its verdicts, not the others'.
        own = {}
        for number, name in re.findall(r"Test +#(\d+): probe:(\w+) ", done.stdout):
            own[name] = "".join(line.split(": ", 1)[1] + "\n" for line in done.stdout.splitlines()
                                if line.startswith(number + ": ") and ": " in line)
        self.assertIn("[       OK ] Clean.Two", own["Clean"])
        self.assertNotIn("FailsAlways", own["Clean"])
        self.assertIn("FailsAlways.Fails: failed in one process (after 3 test(s) in its process, "
                      "the last SkipsInCompany.ChecksInAFreshProcessOnly), and FAILED alone too",
                      own["FailsAlways"])
        self.assertIn("AfterOthers.CrashesAfterTheBuildUp: crashed in one process (after 5 "
                      "test(s) in its process, the last Builds.Up), but passed alone",
                      own["AfterOthers"])
        self.assertIn("AfterOthers FAILED", own["AfterOthers"])
        self.assertNotIn("Clean", own["AfterOthers"])
        self.assertIn("every test of AllSkip skipped", own["AllSkip"])
        # A test that skips in company but checks alone would be lost unseen.
        self.assertIn("SkipsInCompany.ChecksInAFreshProcessOnly: skipped in one process (after "
                      "2 test(s) in its process, the last Clean.Two), but passed alone",
                      own["SkipsInCompany"])

    def test_a_shared_process_that_does_not_end_fails_only_the_suite_that_holds_it(self):
        # Suites that share a process whose end goes wrong once their tests
        # passed each run again in a process of their own: the one that
        # holds the process fails, the others pass.
        results = os.path.join(self.dir.name, "results")
        tag = uuid.uuid4().hex
        done = subprocess.run(
            [sys.executable, "-c", "import sys; sys.path.insert(0, sys.argv.pop(1)); "
             "import gtest_groups as g; g.EXIT_GRACE = 2; sys.exit(g.main())", TOOLS,
             "batch", self.out + ".json", results, "probe:Clean+1", "Clean,HangsAtExit", "--",
             PROGRAM], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            universal_newlines=True, timeout=60, env=environment(ORDER_PROBE_TAG=tag))
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertEqual(tagged(tag), [])
        said = {}
        for suite in ("Clean", "HangsAtExit"):
            said[suite] = subprocess.run([sys.executable, RUNNER, "report", results, suite],
                                         stdout=subprocess.PIPE, universal_newlines=True,
                                         timeout=60)
        self.assertEqual(said["Clean"].returncode, 0, said["Clean"].stdout)
        self.assertEqual(said["HangsAtExit"].returncode, 1, said["HangsAtExit"].stdout)
        self.assertIn("the process of probe:Clean+1 did not end", said["HangsAtExit"].stdout)
        self.assertIn("its tests were done, but the process did not end",
                      said["HangsAtExit"].stdout)
        # A suite whose result is missing (its process never ran) fails.
        missing = subprocess.run([sys.executable, RUNNER, "report", results, "Crashes"],
                                 stdout=subprocess.PIPE, universal_newlines=True, timeout=60)
        self.assertEqual(missing.returncode, 1, missing.stdout)
        self.assertIn("no result for Crashes", missing.stdout)

    def test_a_program_that_lists_no_test_fails_its_discovery(self):
        out = os.path.join(self.dir.name, "empty_suites.cmake")
        # What an earlier build's discovery wrote does not stay behind.
        for stale in (out, out + ".json"):
            with open(stale, "w") as f:
                f.write("stale\n")
        # The probe with a filter that selects nothing lists what a program
        # without a test lists.
        done = subprocess.run([sys.executable, RUNNER, "discover", out, "empty", "-",
                               self.dir.name, "--", "/usr/bin/env", "GTEST_FILTER=NoSuch.*",
                               PROGRAM], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              universal_newlines=True, timeout=60)
        self.assertNotEqual(done.returncode, 0, done.stdout)
        self.assertIn("lists no test; empty would check nothing", done.stdout)
        self.assertFalse(os.path.exists(out))
        self.assertFalse(os.path.exists(out + ".json"))

    def test_a_stopped_runner_leaves_nothing_running(self):
        # SIGTERM (CTest's time-out, a killed make), SIGINT (Ctrl+C), SIGHUP
        # (a closed terminal): the runner ends the program's session, with
        # the child the program started, and then itself by that signal.
        # SIGKILL leaves the runner no word: the program dies with it.
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGKILL):
            with self.subTest(signal=sig.name):
                tag = uuid.uuid4().hex
                ready = os.path.join(self.dir.name, f"ready-{tag}")
                runner = subprocess.Popen(
                    [sys.executable, RUNNER, "run", self.out + ".json", "WaitsToBeStopped", "--",
                     PROGRAM],
                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True,
                    env=environment(ORDER_PROBE_TAG=tag, ORDER_PROBE_READY=ready))
                try:
                    self.assertTrue(wait_for(lambda: os.path.exists(ready)), "never ready")
                    with open(ready) as f:
                        program, child = (int(w) for w in f.read().split())
                    self.assertEqual(set(tagged(tag)), {runner.pid, program, child})
                    runner.send_signal(sig)
                    out, _ = runner.communicate(timeout=30)
                    self.assertEqual(runner.returncode, -sig, out)
                    if sig != signal.SIGKILL:
                        self.assertTrue(wait_for(lambda: tagged(tag) == [], 10), tagged(tag))
                        self.assertIn(f"stopped by signal {int(sig)}", out)
                    else:
                        self.assertTrue(wait_for(lambda: program not in tagged(tag), 10))
                finally:
                    for pid in tagged(tag):
                        os.kill(pid, signal.SIGKILL)
                    runner.communicate()

    def test_servers_a_fixture_started_end_with_its_program(self):
        # The probe starts an X server, a window manager and a program with
        # the X tests' fixtures, and is killed: they go with it.
        tag = uuid.uuid4().hex
        ready = os.path.join(self.dir.name, f"ready-{tag}")
        # Its output to a file: what outlives it would hold a pipe open.
        log = open(os.path.join(self.dir.name, f"probe-{tag}.log"), "w+")
        probe = subprocess.Popen([PROGRAM, "--gtest_filter=WaitsToBeKilled.WithServers"],
                                 stdout=log, stderr=subprocess.STDOUT, start_new_session=True,
                                 cwd=self.dir.name,
                                 env=environment(ORDER_PROBE_TAG=tag, ORDER_PROBE_READY=ready))
        try:
            self.assertTrue(wait_for(lambda: os.path.exists(ready), 60), "never ready")
            with open(ready) as f:
                said = f.read().strip()
            if said == "missing":
                if "CI" in os.environ:
                    self.fail("Xvfb or openbox is missing")
                self.skipTest("Xvfb or openbox is missing")
            names = set()
            for pid in tagged(tag):
                with open(f"/proc/{pid}/comm") as f:
                    names.add(f.read().strip())
            self.assertEqual(len(tagged(tag)), 4, names)
            self.assertTrue({"Xvfb", "openbox"} <= names, names)
            probe.kill()
            probe.wait(timeout=30)
            self.assertTrue(wait_for(lambda: tagged(tag) == [], 10), tagged(tag))
        finally:
            for pid in tagged(tag):
                os.kill(pid, signal.SIGKILL)
            probe.kill()
            probe.wait()
            log.seek(0)
            print(log.read(), end="")
            log.close()


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    CTEST = sys.argv.pop(1)
    unittest.main()
