# SPDX-License-Identifier: MIT
"""Interrupts: SIGINT, SIGTERM and SIGKILL at every file operation of a conversion, during the row
pass (the process waiting for more input) and at arbitrary moments of a large run.

SIGINT and SIGTERM must leave the old output as it was (or, once the rename has happened, the
complete new one) and no temporary file. SIGKILL cannot be caught: it too leaves the old output or
the complete new one, but a hidden temporary file beside the output can stay behind when the process
dies while such a file has a name (always with named temporary files, else only between linking the
finished file in and renaming it); with named temporary files the records' file in $TMPDIR, too,
between its creation and its removal a moment later.
"""

import os
import signal
import time
import unittest

from common import (FAULT_SHIM, RUN_TIMEOUT, WorkspaceTest, make_table, open_fifo_writer,
                    signal_name, wait_until_taken)

ARGS = ["in.csv", "out.net", "semicolon", "1", "2", "3", "0", "2", "1"]
OLD = b"*Vertices 1\r\n1 \"old\"\r\n*Edges\r\n"
SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGKILL]
MODES = {"unnamed temporary files": {}, "named temporary files": {"TABULINK_FAULT_NO_TMPFILE": "1"}}


class InterruptTest(WorkspaceTest):
    def setUp(self):
        super().setUp()
        self.table = make_table(self.ws.path("in.csv"), 120000)
        good = self.ws.run(ARGS)
        self.assertEqual(good.returncode, 0, good.stderr)
        self.good = self.ws.read("out.net")

    def assert_old_or_new(self, allow_new, allow_hidden_temporary, allow_spool=False):
        listing = self.ws.listing()
        stray = [n for n in listing if n not in ("in.csv", "out.net")]
        if allow_hidden_temporary:
            self.assertTrue(all(n.startswith(".out.net.tabulink-") for n in stray), stray)
        else:
            self.assertEqual(stray, [])
        self.assertIn(self.ws.read("out.net"), [OLD, self.good] if allow_new else [OLD])
        temporaries = self.ws.temporaries()
        for name in temporaries:
            os.remove(os.path.join(self.ws.tmp, name))
        self.assertLessEqual(len(temporaries), 1 if allow_spool else 0, temporaries)
        for name in stray:
            os.remove(self.ws.path(name))

    def test_signal_at_each_operation(self):
        self.assertTrue(FAULT_SHIM and os.path.exists(FAULT_SHIM), "set TABULINK_FAULT_SHIM")
        for mode, mode_env in MODES.items():
            log = os.path.join(self.ws.root, "operations.log")
            self.ws.run(ARGS, dict(mode_env, TABULINK_FAULT_LOG=log), preload=True)
            with open(log) as f:
                operations = [line.rstrip("\n").split(" ", 2) for line in f]
            os.remove(log)
            commit = next(i for i, op in enumerate(operations) if op[0] == "rename")
            # The calls that give the temporary output and the records' file a name (the system
            # may lack unnamed files even where the shim does not hide them).
            named = next(i for i, op in enumerate(operations)
                         if op[0] == "link" or op[0] == "open" and ".out.net.tabulink-" in op[2])
            spool = next(i for i, op in enumerate(operations)
                         if op[0] == "open" and op[2].startswith(self.ws.tmp))
            spool_named = operations[spool][2].startswith(self.ws.tmp + "/.tabulink-")
            for position, (kind, nth, target) in enumerate(operations):
                for when, variable in (("before", "TABULINK_FAULT_SIGNAL"),
                                       ("after", "TABULINK_FAULT_SIGNAL_AFTER")):
                    # The moment of the signal, counted in completed calls.
                    done = position if when == "before" else position + 1
                    for number in SIGNALS:
                        self.ws.write("out.net", OLD)
                        with self.subTest(mode=mode, call=f"{kind} #{nth} on {target}",
                                          when=when, signal=signal_name(number)):
                            plan = dict(mode_env, **{variable: f"{kind}:{nth}:{int(number)}"})
                            run = self.ws.run(ARGS, plan, preload=True)
                            self.assertEqual(run.returncode, -number, run.stderr)
                            self.assertEqual(run.stderr, b"")
                            killed = number == signal.SIGKILL
                            # Named files exist from the call that made them to the call that
                            # renamed or removed them.
                            self.assert_old_or_new(
                                allow_new=done > commit,
                                allow_hidden_temporary=killed and named < done <= commit,
                                allow_spool=killed and spool_named and spool < done <= spool + 1)

    def test_signal_while_the_row_pass_waits_for_input(self):
        fifo = self.ws.path("pipe.csv")
        os.mkfifo(fifo)
        half = self.table[: len(self.table) // 2]
        for number in SIGNALS:
            self.ws.write("out.net", OLD)
            with self.subTest(signal=signal_name(number)):
                child = self.ws.start(["pipe.csv"] + ARGS[1:])
                try:
                    writer = open_fifo_writer(fifo, child)
                    # The FIFO stays open until the signal: the run cannot get past its row pass.
                    with os.fdopen(writer, "wb") as f:
                        f.write(half)
                        f.flush()
                        wait_until_taken(writer, child)
                        child.send_signal(number)
                        self.assertEqual(child.wait(timeout=RUN_TIMEOUT), -number)
                finally:
                    if child.poll() is None:
                        child.kill()
                        child.wait(timeout=RUN_TIMEOUT)
                    child.stdout.close()
                    child.stderr.close()
                listing = self.ws.listing()
                self.assertEqual(listing, ["in.csv", "out.net", "pipe.csv"])
                self.assertEqual(self.ws.read("out.net"), OLD)
                self.assertEqual(self.ws.temporaries(), [])

    def test_signal_at_arbitrary_moments_of_a_large_run(self):
        # The moments spread over an undisturbed run as long as it lasts on this machine; each
        # moment, early or late, has its outcome allowed below, so none is needed.
        make_table(self.ws.path("in.csv"), 1500000, seed=2, names=400000, places=300000)
        started = time.monotonic()
        self.assertEqual(self.ws.run(ARGS).returncode, 0)
        duration = time.monotonic() - started
        self.good = self.ws.read("out.net")
        for step in range(12):
            number = SIGNALS[step % len(SIGNALS)]
            delay = duration * (step + 0.5) / 12
            self.ws.write("out.net", OLD)
            with self.subTest(signal=signal_name(number), delay=round(delay, 3)):
                child = self.ws.start(ARGS)
                time.sleep(delay)
                child.send_signal(number)
                status = child.wait(timeout=RUN_TIMEOUT)
                child.stdout.close()
                child.stderr.close()
                self.assertIn(status, (0, -number))
                if status == 0:
                    self.assertEqual(self.ws.read("out.net"), self.good)
                killed = number == signal.SIGKILL
                self.assert_old_or_new(allow_new=True, allow_hidden_temporary=killed,
                                       allow_spool=killed)


if __name__ == "__main__":
    unittest.main()
