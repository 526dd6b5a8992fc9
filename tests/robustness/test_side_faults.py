# SPDX-License-Identifier: MIT
"""Injected file faults in a run with side files: the network, a partition and a vector appear
together or not at all; so do the networks of split relations with a vertex table's partition.

A first run logs the file operations of the named-option form through the fault shim; then each
operation fails once in turn. A run that fails must exit with status 1, leave the old files byte
for byte as they were (or no files at all) and no temporary file; when the failure comes after some
outputs were put in place, the message says that they were put back. A run that succeeds despite
a fault (a best-effort sync after the last rename) must have written every file complete.
"""

import os
import unittest

from side_common import MODES, SideRunTest

PUT_BACK = "; the files written before it were put back as they were"


class SideFaultTest(SideRunTest):
    ROWS = 20000
    NAMES = 5000

    def operations(self, mode_env):
        log = os.path.join(self.ws.root, "operations.log")
        run = self.ws.run(self.ARGS, dict(mode_env, TABULINK_FAULT_LOG=log), preload=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.remove_outputs()
        with open(log) as f:
            operations = [line.rstrip("\n").split(" ", 2) for line in f]
        os.remove(log)
        self.assertEqual(sum(op[0] == "rename" for op in operations), len(self.OUTPUTS))
        return operations

    def test_each_operation_fails_in_turn(self):
        old_files = {name: b"old " + name.encode() for name in self.OUTPUTS}
        for mode, mode_env in MODES.items():
            for kind, nth, target in self.operations(mode_env):
                if kind == "unlink":
                    continue
                for old in (old_files, None):
                    self.remove_outputs()
                    for name, data in (old or {}).items():
                        self.ws.write(name, data)
                    with self.subTest(mode=mode, call=f"{kind} #{nth} on {target}",
                                      existing=old is not None):
                        fault = dict(mode_env, TABULINK_FAULT=f"{kind}:{nth}:EIO")
                        run = self.ws.run(self.ARGS, fault, preload=True)
                        stderr = run.stderr.decode()
                        self.assertEqual(self.ws.temporaries(), [])
                        if kind == "rename":
                            self.assertEqual(run.returncode, 1, stderr)
                            self.assertEqual(stderr.endswith(PUT_BACK + "\n"), nth != "1", stderr)
                        if run.returncode == 0:
                            self.assertEqual(stderr, "")
                            for name in self.OUTPUTS:
                                self.assertEqual(self.ws.read(name), self.new[name], name)
                            continue
                        self.assertEqual(run.returncode, 1, stderr)
                        self.assertTrue(stderr.startswith("tabulink: "), stderr)
                        expected = self.INPUTS + (self.OUTPUTS if old else [])
                        self.assertEqual(self.ws.listing(), sorted(expected), stderr)
                        for name, data in (old or {}).items():
                            self.assertEqual(self.ws.read(name), data, name)


class SplitRelationsFaultTest(SideFaultTest):
    """Three relations split into networks of their own, with a partition from a vertex table."""

    ROWS = 3000
    NAMES = 800
    ARGS = ["in.csv", "-o", "out.net", "--relation", "kind", "--split-relations", "--vertices",
            "nodes.csv", "--unknown", "add", "--partition", "dept", "-q"]
    OUTPUTS = ["out.r0.net", "out.r1.net", "out.r2.net", "out.dept.clu"]
    INPUTS = ["in.csv", "nodes.csv"]

    def write_inputs(self):
        self.ws.write("in.csv", b"a;b;kind\n" + b"".join(
            b"name%d;name%d;r%d\n" % (i, (i * 7) % self.NAMES, i % 3) for i in range(self.ROWS)))
        self.ws.write("nodes.csv", b"name;dept\n" + b"".join(
            b"name%d;d%d\n" % (i, i % 13) for i in range(0, self.NAMES, 2)))


if __name__ == "__main__":
    unittest.main()
