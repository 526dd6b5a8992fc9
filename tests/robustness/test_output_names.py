# SPDX-License-Identifier: MIT
"""Output names that lead elsewhere: symbolic links (the file at the end of the chain is replaced,
or created where the link dangles, and the link stays) and the process's own descriptors
(/dev/stdout, /dev/fd/N), which are written through as the shell opened them, so that ">>" appends
and nothing that the file held is lost."""

import os
import subprocess
import unittest

from common import RUN_TIMEOUT, TABULINK, WorkspaceTest

TABLE = b"Ann;Oslo;5\nBob;Rome;2\nAnn;Rome;7\n"
NETWORK = (b'*Vertices 4\r\n1 "Ann"\r\n2 "Oslo"\r\n3 "Bob"\r\n4 "Rome"\r\n'
           b"*Edges\r\n1 2 5\r\n3 4 2\r\n1 4 7\r\n")
ARGS = ["semicolon", "1", "2", "3", "0", "1", "1"]


class OutputNameTest(WorkspaceTest):
    def setUp(self):
        super().setUp()
        self.ws.write("in.csv", TABLE)

    def run_with_descriptor(self, output, fd, append):
        """Runs with `output` while descriptor `fd` is open on the file "held.net"."""
        self.ws.write("held.net", b"kept\r\n")
        with open(self.ws.path("held.net"), "ab" if append else "wb") as held:
            if fd != 1:
                os.dup2(held.fileno(), fd, inheritable=True)
            try:
                run = subprocess.run([TABULINK, "in.csv", output] + ARGS, cwd=self.ws.dir,
                                     env=self.ws.env(), stdout=held if fd == 1 else None,
                                     stderr=subprocess.PIPE, pass_fds=(fd,) if fd != 1 else (),
                                     timeout=RUN_TIMEOUT)
            finally:
                if fd != 1:
                    os.close(fd)
        return run

    def test_own_descriptors_are_written_through(self):
        for output, fd in [("/dev/stdout", 1), ("/dev/fd/7", 7), ("/proc/self/fd/7", 7)]:
            for append in (True, False):
                with self.subTest(output=output, append=append):
                    run = self.run_with_descriptor(output, fd, append)
                    self.assertEqual((run.returncode, run.stderr), (0, b""))
                    self.assertEqual(self.ws.read("held.net"),
                                     (b"kept\r\n" if append else b"") + NETWORK)
                    self.assertEqual(self.ws.listing(), ["held.net", "in.csv"])
                    self.assertEqual(self.ws.temporaries(), [])

    def test_read_only_descriptor_is_refused(self):
        self.ws.write("other.csv", TABLE)
        with open(self.ws.path("other.csv"), "rb") as stdin:
            run = subprocess.run([TABULINK, "in.csv", "/dev/stdin"] + ARGS, cwd=self.ws.dir,
                                 env=self.ws.env(), stdin=stdin, capture_output=True,
                                 timeout=RUN_TIMEOUT)
        self.assertEqual((run.returncode, run.stderr), (1, b"I/O error 9 (/dev/stdin)\n"))
        self.assertEqual(self.ws.read("other.csv"), TABLE)

    def test_closed_standard_output(self):
        # The run's own files must not take the closed descriptors' places: the network would go
        # into its temporary records and the run would report success.
        def close_standard_descriptors():
            os.close(0)
            os.close(1)

        for output, status, message in [("-", 1, b"I/O error 9 (standard output)\n"),
                                        ("/dev/stdout", 1, b"I/O error 9 (/dev/stdout)\n"),
                                        ("out.net", 0, b"")]:
            with self.subTest(output=output):
                run = subprocess.run([TABULINK, "in.csv", output] + ARGS, cwd=self.ws.dir,
                                     env=self.ws.env(), stderr=subprocess.PIPE,
                                     preexec_fn=close_standard_descriptors, timeout=RUN_TIMEOUT)
                self.assertEqual((run.returncode, run.stderr), (status, message))
                if status == 0:
                    self.assertEqual(self.ws.read(output), NETWORK)
                    os.remove(self.ws.path(output))
                self.assertEqual(self.ws.listing(), ["in.csv"])
                self.assertEqual(self.ws.temporaries(), [])

    def test_links_are_followed_to_the_file_they_name(self):
        os.mkdir(self.ws.path("elsewhere"))
        self.ws.write("elsewhere/old.net", b"old\r\n")
        os.chmod(self.ws.path("elsewhere/old.net"), 0o640)
        cases = [
            ("existing file", "../work/elsewhere/old.net", "elsewhere/old.net"),
            ("dangling link", "elsewhere/new.net", "elsewhere/new.net"),
            ("chain of links", "hop.net", "elsewhere/old.net"),
        ]
        os.symlink("elsewhere/old.net", self.ws.path("hop.net"))
        for name, link_text, file in cases:
            with self.subTest(name):
                link = self.ws.path("out.net")
                os.symlink(link_text, link)
                run = self.ws.run(["in.csv", "out.net"] + ARGS)
                self.assertEqual((run.returncode, run.stderr), (0, b""))
                self.assertTrue(os.path.islink(link))
                self.assertEqual(os.readlink(link), link_text)
                self.assertEqual(self.ws.read(file), NETWORK)
                os.remove(link)
        self.assertEqual(os.stat(self.ws.path("elsewhere/old.net")).st_mode & 0o777, 0o640)
        self.assertEqual(sorted(os.listdir(self.ws.path("elsewhere"))), ["new.net", "old.net"])
        self.assertEqual(self.ws.listing(), ["elsewhere", "hop.net", "in.csv"])

    def test_loop_of_links_is_an_error(self):
        os.symlink("b.net", self.ws.path("a.net"))
        os.symlink("a.net", self.ws.path("b.net"))
        run = self.ws.run(["in.csv", "a.net"] + ARGS)
        self.assertEqual((run.returncode, run.stderr), (1, b"I/O error 40 (a.net)\n"))
        self.assertEqual(self.ws.listing(), ["a.net", "b.net", "in.csv"])


if __name__ == "__main__":
    unittest.main()
