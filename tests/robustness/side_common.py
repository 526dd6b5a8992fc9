# SPDX-License-Identifier: MIT
"""The run with side files that the side-file robustness tests disturb: a table, the named-option
arguments that write a network, a partition and a vector, and a test case that knows the outputs
of an undisturbed run."""

import os

from common import FAULT_SHIM, WorkspaceTest

ARGS = ["in.csv", "-o", "out.net", "--partition", "dept", "--vector", "size", "-q"]
OUTPUTS = ["out.net", "out.dept.clu", "out.size.vec"]
MODES = {"unnamed temporary files": {}, "named temporary files": {"TABULINK_FAULT_NO_TMPFILE": "1"}}


def side_table(rows, names):
    return b"a;b;dept;size\n" + b"".join(
        b"name%d;name%d;d%d;%d.5\n" % (i, (i * 7) % names, i % 13, i) for i in range(rows))


class SideRunTest(WorkspaceTest):
    """Writes the table of ROWS rows and NAMES names (the INPUTS) and keeps the outputs of an
    undisturbed run of ARGS in self.new; the work folder then holds the inputs alone."""

    ROWS = 2000
    NAMES = 500
    ARGS = ARGS
    OUTPUTS = OUTPUTS
    INPUTS = ["in.csv"]

    def write_inputs(self):
        self.ws.write("in.csv", side_table(self.ROWS, self.NAMES))

    def setUp(self):
        super().setUp()
        self.assertTrue(FAULT_SHIM and os.path.exists(FAULT_SHIM), "set TABULINK_FAULT_SHIM")
        self.write_inputs()
        good = self.ws.run(self.ARGS)
        self.assertEqual(good.returncode, 0, good.stderr)
        self.new = {name: self.ws.read(name) for name in self.OUTPUTS}
        self.remove_outputs()

    def remove_outputs(self):
        for name in self.OUTPUTS:
            if os.path.exists(self.ws.path(name)):
                os.remove(self.ws.path(name))
