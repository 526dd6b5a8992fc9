# SPDX-License-Identifier: MIT
"""Interrupts while a run with side files puts its outputs in place: the network, a partition and a
vector appear together or not at all, also when SIGINT or SIGTERM arrives between two of them.

A first run over existing old files logs the file operations through the fault shim; then a signal
arrives just before and just after each operation from the first sync of the outputs on. Every run
must end by the signal and leave either every output old (byte for byte, or absent where there was
none) or every output new, and no temporary file or backup beside them or in $TMPDIR.
"""

import os
import signal
import unittest

from common import signal_name
from side_common import ARGS, MODES, OUTPUTS, SideRunTest

# Old files for every output, and for the network only (the side files are new).
OLD_SETS = {
    "all old": {name: b"old " + name.encode() for name in OUTPUTS},
    "network old": {"out.net": b"old out.net"},
}
SIGNALS = [signal.SIGINT, signal.SIGTERM]


class SideInterruptTest(SideRunTest):
    def put_old(self, old):
        self.remove_outputs()
        for name, data in old.items():
            self.ws.write(name, data)

    def commit_operations(self, mode_env, old):
        """The operations of a run over `old`, from the first sync of an output on."""
        self.put_old(old)
        log = os.path.join(self.ws.root, "operations.log")
        run = self.ws.run(ARGS, dict(mode_env, TABULINK_FAULT_LOG=log), preload=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(log) as f:
            operations = [line.rstrip("\n").split(" ", 2) for line in f]
        os.remove(log)
        first_sync = next(i for i, op in enumerate(operations) if op[0] == "fsync")
        commit = operations[first_sync:]
        self.assertEqual(sum(op[0] == "rename" for op in commit), len(OUTPUTS))
        # Every existing output gets a backup (link), which the end of the group removes (unlink).
        self.assertEqual(sum(op[0] == "unlink" for op in commit), len(old))
        return commit

    def outcome(self, old):
        """"old" or "new"; fails on a mixed set or a file left behind."""
        state = {name: self.ws.read(name) if os.path.exists(self.ws.path(name)) else None
                 for name in OUTPUTS}
        self.assertEqual(self.ws.temporaries(), [])
        if state == self.new:
            self.assertEqual(self.ws.listing(), sorted(["in.csv"] + OUTPUTS))
            return "new"
        self.assertEqual(state, {name: old.get(name) for name in OUTPUTS})
        self.assertEqual(self.ws.listing(), sorted(["in.csv"] + list(old)))
        return "old"

    def test_signal_at_each_operation_of_the_commit(self):
        for mode, mode_env in MODES.items():
            for old_name, old in OLD_SETS.items():
                outcomes = set()
                for kind, nth, target in self.commit_operations(mode_env, old):
                    for when, variable in (("before", "TABULINK_FAULT_SIGNAL"),
                                           ("after", "TABULINK_FAULT_SIGNAL_AFTER")):
                        for number in SIGNALS:
                            self.put_old(old)
                            with self.subTest(mode=mode, existing=old_name,
                                              call=f"{kind} #{nth} on {target}", when=when,
                                              signal=signal_name(number)):
                                plan = dict(mode_env, **{variable: f"{kind}:{nth}:{int(number)}"})
                                run = self.ws.run(ARGS, plan, preload=True)
                                self.assertEqual(run.returncode, -number, run.stderr)
                                self.assertEqual(run.stderr, b"")
                                outcomes.add(self.outcome(old))
                # The signals cover both sides of the moment the group becomes final.
                self.assertEqual(outcomes, {"old", "new"}, (mode, old_name))


if __name__ == "__main__":
    unittest.main()
