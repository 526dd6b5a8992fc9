# SPDX-License-Identifier: MIT
"""Injected file faults in a run with side files: the network, a partition and a vector appear
together or not at all.

A first run logs the file operations of the named-option form through the fault shim; then each
operation fails once in turn. A run that fails must exit with status 1, leave the old files byte
for byte as they were (or no files at all) and no temporary file; when the failure comes after some
outputs were put in place, the message says that they were put back. A run that succeeds despite
a fault (a best-effort sync after the last rename) must have written every file complete.
"""

import os
import unittest

from side_common import ARGS, MODES, OUTPUTS, SideRunTest

OLD = {name: b"old " + name.encode() for name in OUTPUTS}
PUT_BACK = "; the files written before it were put back as they were"


class SideFaultTest(SideRunTest):
    ROWS = 20000
    NAMES = 5000

    def operations(self, mode_env):
        log = os.path.join(self.ws.root, "operations.log")
        run = self.ws.run(ARGS, dict(mode_env, TABULINK_FAULT_LOG=log), preload=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.remove_outputs()
        with open(log) as f:
            operations = [line.rstrip("\n").split(" ", 2) for line in f]
        os.remove(log)
        self.assertEqual(sum(op[0] == "rename" for op in operations), len(OUTPUTS))
        return operations

    def test_each_operation_fails_in_turn(self):
        for mode, mode_env in MODES.items():
            for kind, nth, target in self.operations(mode_env):
                if kind == "unlink":
                    continue
                for old in (OLD, None):
                    self.remove_outputs()
                    for name, data in (old or {}).items():
                        self.ws.write(name, data)
                    with self.subTest(mode=mode, call=f"{kind} #{nth} on {target}",
                                      existing=old is not None):
                        fault = dict(mode_env, TABULINK_FAULT=f"{kind}:{nth}:EIO")
                        run = self.ws.run(ARGS, fault, preload=True)
                        stderr = run.stderr.decode()
                        self.assertEqual(self.ws.temporaries(), [])
                        if kind == "rename":
                            self.assertEqual(run.returncode, 1, stderr)
                            self.assertEqual(stderr.endswith(PUT_BACK + "\n"), nth != "1", stderr)
                        if run.returncode == 0:
                            self.assertEqual(stderr, "")
                            for name in OUTPUTS:
                                self.assertEqual(self.ws.read(name), self.new[name], name)
                            continue
                        self.assertEqual(run.returncode, 1, stderr)
                        self.assertTrue(stderr.startswith("tabulink: "), stderr)
                        expected = ["in.csv"] + (OUTPUTS if old else [])
                        self.assertEqual(self.ws.listing(), sorted(expected), stderr)
                        for name, data in (old or {}).items():
                            self.assertEqual(self.ws.read(name), data, name)


if __name__ == "__main__":
    unittest.main()
