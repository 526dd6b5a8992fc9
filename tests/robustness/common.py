# SPDX-License-Identifier: MIT
"""Helpers for the robustness tests: run the real tabulink in a fresh folder, with bounded waits."""

import errno
import fcntl
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

TABULINK = os.environ.get("TABULINK", "")
FAULT_SHIM = os.environ.get("TABULINK_FAULT_SHIM", "")
# The engine in window mode, driven with the command line's parameters.
WINDOW_RUN = os.environ.get("TABULINK_WINDOW_RUN", "")

# Every wait on a child process is bounded; a run that needs longer has hung.
RUN_TIMEOUT = 120

MESSAGES = {"ENOSPC": "Disk full", "EACCES": "File access denied", "EIO": "I/O error 5"}


def make_table(path, rows, seed=1, names=40000, places=20000):
    """A 2-column table with a value column, separator ';'; returns its bytes."""
    rnd = random.Random(seed)
    lines = [b"name%d;place%d;%d\n" % (rnd.randrange(names), rnd.randrange(places), i)
             for i in range(rows)]
    data = b"".join(lines)
    with open(path, "wb") as f:
        f.write(data)
    return data


class Workspace:
    """A fresh folder that is the run's current folder, with a private $TMPDIR inside it."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="tabulink-robust-")
        self.dir = os.path.join(self.root, "work")
        self.tmp = os.path.join(self.root, "tmp")
        os.mkdir(self.dir)
        os.mkdir(self.tmp)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def listing(self):
        return sorted(os.listdir(self.dir))

    def temporaries(self):
        return sorted(os.listdir(self.tmp))

    def env(self, extra=None, preload=False):
        env = dict(os.environ)
        env["TMPDIR"] = self.tmp
        for key in [k for k in env if k.startswith("TABULINK_FAULT")]:
            del env[key]
        if preload:
            env["LD_PRELOAD"] = FAULT_SHIM
        env.update(extra or {})
        return env

    def run(self, args, extra=None, preload=False, timeout=RUN_TIMEOUT, program=None, **kwargs):
        return subprocess.run([program or TABULINK] + list(args), cwd=self.dir,
                              capture_output=True, env=self.env(extra, preload), timeout=timeout,
                              **kwargs)

    def start(self, args, extra=None, **kwargs):
        return subprocess.Popen([TABULINK] + list(args), cwd=self.dir, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=self.env(extra), **kwargs)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


class WorkspaceTest(unittest.TestCase):
    def setUp(self):
        self.assertTrue(TABULINK and os.access(TABULINK, os.X_OK), "set TABULINK to the program")
        self.ws = Workspace()
        self.addCleanup(self.ws.close)

    def fresh(self):
        """Empties the workspace between the cases of one test."""
        self.ws.close()
        self.ws = Workspace()

    def assert_untouched(self, listing, name, old):
        """The folder holds exactly `listing`; `name` holds `old` (None: does not exist)."""
        self.assertEqual(self.ws.listing(), sorted(listing))
        if old is None:
            self.assertFalse(os.path.lexists(self.ws.path(name)))
        else:
            self.assertEqual(self.ws.read(name), old)
        self.assertEqual(self.ws.temporaries(), [])


def open_fifo_writer(fifo, child):
    """Opens the FIFO for writing once `child` has opened it for reading; fails if the child ends
    first. (Opening without O_NONBLOCK would wait for ever for a child that died.)"""
    polls = 0
    while True:
        try:
            writer = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
            os.set_blocking(writer, True)
            return writer
        except OSError as e:
            if e.errno != errno.ENXIO:
                raise
        if child.poll() is not None:
            raise AssertionError(f"tabulink ended (status {child.returncode}) before it opened {fifo}")
        polls += 1
        if polls * 0.01 > RUN_TIMEOUT:
            raise AssertionError(f"tabulink never opened {fifo}")
        time.sleep(0.01)


def wait_until_taken(writer, child):
    """Returns once the reader of the pipe `writer` writes to has taken every byte written; fails if
    `child` ends first. The run is then past those bytes and waiting for more."""
    polls = 0
    while True:
        waiting = bytearray(4)
        fcntl.ioctl(writer, termios.FIONREAD, waiting)
        if int.from_bytes(waiting, sys.byteorder) == 0:
            return
        if child.poll() is not None:
            raise AssertionError(f"tabulink ended (status {child.returncode}) before it read its input")
        polls += 1
        if polls * 0.01 > RUN_TIMEOUT:
            raise AssertionError("tabulink never read what was written to it")
        time.sleep(0.01)


def signal_name(number):
    return signal.Signals(number).name
