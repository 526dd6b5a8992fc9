# SPDX-License-Identifier: MIT
"""Injected file faults: every file operation of a conversion fails once, in turn.

A first run counts the operations through the fault shim; then, for each operation and each error,
one run makes just that call fail. Before the output is renamed into place the run must end with
exit status 1 and the mapped message naming the right file, leave an existing output byte for byte
as it was (or no output at all), and leave no temporary file. Calls after the rename (syncing the
folder, closing the released temporary records) cannot undo a complete file; they are best effort
and the run succeeds. A failed removal (unlink) is not injected: no program can take away a file
that the system refuses to remove.
"""

import os
import unittest

from common import FAULT_SHIM, MESSAGES, WINDOW_RUN, WorkspaceTest, make_table

ARGS = ["in.csv", "out.net", "semicolon", "1", "2", "3", "0", "2", "1"]
OLD = b"*Vertices 1\r\n1 \"old\"\r\n*Edges\r\n"
# Larger than the reader's and the writers' blocks, so that reads and writes repeat.
ROWS = 120000
# Above the size from which a run takes several threads (4 MB).
THREADED_ROWS = 240000
MODES = {"unnamed temporary files": {}, "named temporary files": {"TABULINK_FAULT_NO_TMPFILE": "1"}}


class FaultTest(WorkspaceTest):
    def setUp(self):
        super().setUp()
        self.assertTrue(FAULT_SHIM and os.path.exists(FAULT_SHIM), "set TABULINK_FAULT_SHIM")
        make_table(self.ws.path("in.csv"), ROWS)
        good = self.ws.run(ARGS)
        self.assertEqual(good.returncode, 0, good.stderr)
        self.good = self.ws.read("out.net")
        os.remove(self.ws.path("out.net"))

    def count_operations(self, mode_env, program=None):
        log = os.path.join(self.ws.root, "operations.log")
        run = self.ws.run(ARGS, dict(mode_env, TABULINK_FAULT_LOG=log), preload=True,
                          program=program)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(self.ws.read("out.net"), self.good)
        os.remove(self.ws.path("out.net"))
        with open(log) as f:
            operations = [line.rstrip("\n").split(" ", 2) for line in f]
        os.remove(log)
        kinds = {op[0] for op in operations}
        self.assertTrue({"open", "read", "write", "fsync", "close", "rename"} <= kinds, kinds)
        self.assertGreater(sum(op[0] == "read" for op in operations), 2)
        self.assertGreater(sum(op[0] == "write" for op in operations), 2)
        commit = next(i for i, op in enumerate(operations) if op[0] == "rename")
        return operations, commit

    def file_named(self, target):
        if target.endswith("in.csv"):
            return "in.csv"
        if target.startswith(self.ws.tmp):
            return "temporary file in " + self.ws.tmp
        return "out.net"

    def test_each_operation_fails_in_turn(self):
        self.check_each_operation(None)

    def test_each_operation_fails_in_turn_in_window_mode(self):
        # Window mode reads the input once more, to count its lines, before the row pass.
        self.assertTrue(WINDOW_RUN and os.path.exists(WINDOW_RUN), "set TABULINK_WINDOW_RUN")
        self.check_each_operation(WINDOW_RUN)

    def check_each_operation(self, program):
        for mode, mode_env in MODES.items():
            operations, commit = self.count_operations(mode_env, program)
            for position, (kind, nth, target) in enumerate(operations):
                if kind == "unlink":
                    continue
                for error, text in MESSAGES.items():
                    for old in (OLD, None):
                        if old is not None:
                            self.ws.write("out.net", old)
                        with self.subTest(mode=mode, call=f"{kind} #{nth} on {target}",
                                          error=error, existing=old is not None):
                            fault = dict(mode_env, TABULINK_FAULT=f"{kind}:{nth}:{error}")
                            run = self.ws.run(ARGS, fault, preload=True, program=program)
                            if position > commit:
                                self.assertEqual((run.returncode, run.stderr), (0, b""))
                                self.assertEqual(self.ws.read("out.net"), self.good)
                            else:
                                self.assertEqual(run.returncode, 1)
                                message = f"{text} ({self.file_named(target)})\n"
                                self.assertEqual(run.stderr.decode(), message)
                                self.assert_untouched(["in.csv"] + (["out.net"] if old else []),
                                                      "out.net", old)
                        if os.path.exists(self.ws.path("out.net")):
                            os.remove(self.ws.path("out.net"))

    def test_each_operation_fails_in_turn_on_threads(self):
        # A table large enough for several threads, read and written by position; which range a
        # numbered call of a kind serves varies from run to run, the file it names does not (the
        # table and the output by position, the edge records in turn).
        make_table(self.ws.path("in.csv"), THREADED_ROWS)
        env = {"TABULINK_THREADS": "3"}
        good = self.ws.run(ARGS, env)
        self.assertEqual(good.returncode, 0, good.stderr)
        self.good = self.ws.read("out.net")
        os.remove(self.ws.path("out.net"))
        log = os.path.join(self.ws.root, "operations.log")
        self.assertEqual(self.ws.run(ARGS, dict(env, TABULINK_FAULT_LOG=log), preload=True).returncode, 0)
        with open(log) as f:
            operations = [line.rstrip("\n").split(" ", 2) for line in f]
        os.remove(log)
        os.remove(self.ws.path("out.net"))
        commit = next(i for i, op in enumerate(operations) if op[0] == "rename")
        for position, (kind, nth, target) in enumerate(operations):
            if kind == "unlink" or position > commit:
                continue
            faults = {"EIO": MESSAGES["EIO"]}
            if kind in ("read", "write", "pread", "pwrite"):
                faults["SHORT"] = None
            for error, text in faults.items():
                self.ws.write("out.net", OLD)
                with self.subTest(call=f"{kind} #{nth} on {target}", error=error):
                    run = self.ws.run(ARGS, dict(env, TABULINK_FAULT=f"{kind}:{nth}:{error}"),
                                      preload=True)
                    if text is None:
                        self.assertEqual((run.returncode, run.stderr), (0, b""))
                        self.assertEqual(self.ws.read("out.net"), self.good)
                        self.assertEqual(self.ws.temporaries(), [])
                    else:
                        self.assertEqual(run.returncode, 1)
                        self.assertEqual(run.stderr.decode(),
                                         f"{text} ({self.file_named(target)})\n")
                        self.assert_untouched(["in.csv", "out.net"], "out.net", OLD)

    def test_short_reads_and_writes_lose_nothing(self):
        operations, _ = self.count_operations({})
        for kind, nth, target in operations:
            if kind not in ("read", "write"):
                continue
            with self.subTest(call=f"{kind} #{nth} on {target}"):
                run = self.ws.run(ARGS, {"TABULINK_FAULT": f"{kind}:{nth}:SHORT"}, preload=True)
                self.assertEqual((run.returncode, run.stderr), (0, b""))
                self.assertEqual(self.ws.read("out.net"), self.good)
                self.assertEqual(self.ws.temporaries(), [])
                os.remove(self.ws.path("out.net"))

    def test_standard_output_write_fails(self):
        args = ["in.csv", "-"] + ARGS[2:]
        log = os.path.join(self.ws.root, "operations.log")
        self.assertEqual(self.ws.run(args, {"TABULINK_FAULT_LOG": log}, preload=True).returncode, 0)
        with open(log) as f:
            writes = [line.split()[1] for line in f if line.startswith("write ") and "pipe:" in line]
        self.assertGreater(len(writes), 1)
        for nth in writes:
            for error, text in MESSAGES.items():
                with self.subTest(write=nth, error=error):
                    run = self.ws.run(args, {"TABULINK_FAULT": f"write:{nth}:{error}"}, preload=True)
                    self.assertEqual(run.returncode, 1)
                    self.assertEqual(run.stderr.decode(), f"{text} (standard output)\n")
                    self.assertEqual(self.ws.listing(), ["in.csv"])
                    self.assertEqual(self.ws.temporaries(), [])


if __name__ == "__main__":
    unittest.main()
