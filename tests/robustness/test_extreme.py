# SPDX-License-Identifier: MIT
"""Extreme input: huge rows, fields and names, many names, degenerate files, a directory or a FIFO
as input or output, the output named like the input, and two runs writing one output at once. Each
must give a clear message or a correct file, within memory that grows with the longest row and the
distinct names, never with the number of rows."""

import os
import resource
import select
import subprocess
import sys
import unittest

from common import RUN_TIMEOUT, TABULINK, WorkspaceTest, make_table, open_fifo_writer

SANITIZED = os.environ.get("TABULINK_SANITIZED") == "1"
MB = 1 << 20


def peak_memory(ws, args, timeout=RUN_TIMEOUT, extra_env=None):
    """The peak resident memory of one run, measured by a helper process that runs it alone."""
    script = ("import resource, subprocess, sys\n"
              "status = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL,"
              " stderr=subprocess.DEVNULL).returncode\n"
              "print(status, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024)\n")
    out = subprocess.run([sys.executable, "-c", script, TABULINK] + list(args), cwd=ws.dir,
                         env=ws.env(extra_env), capture_output=True, timeout=timeout,
                         check=True).stdout
    status, peak = out.split()
    return int(status), int(peak)


class ExtremeInputTest(WorkspaceTest):
    def convert(self, table, args, expected, memory_limit=None, threads=None):
        # `threads`: TABULINK_THREADS for the run; none: the machine's every core.
        self.ws.write("in.csv", table)
        env = {"TABULINK_THREADS": str(threads)} if threads is not None else {}
        if memory_limit is not None and not SANITIZED:
            status, peak = peak_memory(self.ws, ["in.csv", "out.net"] + args, extra_env=env)
            self.assertEqual(status, 0)
            self.assertLess(peak, memory_limit)
        else:
            run = self.ws.run(["in.csv", "out.net"] + args, env)
            self.assertEqual((run.returncode, run.stderr), (0, b""))
        got = self.ws.read("out.net")
        self.assertEqual(len(got), len(expected))
        self.assertTrue(got == expected, "output differs")
        self.assertEqual(self.ws.listing(), ["in.csv", "out.net"])
        self.assertEqual(self.ws.temporaries(), [])

    def test_row_of_100_mb_without_line_end(self):
        name = b"x" * (100 * MB)
        self.convert(name, ["tab", "1", "2", "-1", "0", "1", "1"],
                     b'*Vertices 2\r\n1 "' + name + b'"\r\n2 "***UNKNOWN***"\r\n*Edges\r\n1 2\r\n',
                     memory_limit=4 * len(name))

    @unittest.skipIf(SANITIZED, "a sanitizer runtime reserves more address space than the limit")
    def test_memory_running_out_changes_nothing(self):
        self.ws.write("in.csv", b"x" * (100 * MB))
        self.ws.write("out.net", b"old\r\n")
        limit = 120 * MB
        run = self.ws.run(["in.csv", "out.net", "tab", "1", "2", "-1", "0", "1", "1"],
                          preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
        self.assertEqual((run.returncode, run.stderr), (1, b"Out of memory.\n"))
        self.assertEqual(self.ws.read("out.net"), b"old\r\n")
        self.assertEqual(self.ws.listing(), ["in.csv", "out.net"])
        self.assertEqual(self.ws.temporaries(), [])

    def test_name_of_1_mb_matched_regardless_of_case(self):
        upper, lower = b"N" * MB, b"n" * MB
        self.convert(upper + b";b\r\n" + lower + b";c\r\n", ["semicolon", "1", "2", "-1", "0", "2", "0"],
                     b'*Vertices 3 1\r\n1 "' + upper + b'"\r\n2 "b"\r\n3 "c"\r\n*Arcs\r\n1 2\r\n1 3\r\n')

    def test_row_of_20000_fields(self):
        # A row delivers at most 10000 fields: columns beyond read as empty cells.
        row = b";".join(b"f%d" % k for k in range(1, 20001)) + b"\n"
        cases = [
            (["1", "10000", "9999"], b'1 "f1"\r\n2 "f10000"\r\n*Edges\r\n1 2 f9999\r\n1 2 f9999\r\n'),
            (["10001", "20000", "15000"],
             b'1 "***UNKNOWN***"\r\n*Edges\r\n1 1 0\r\n1 1 0\r\n'),
        ]
        for columns, body in cases:
            with self.subTest(columns=columns):
                vertices = b"2" if body.startswith(b'1 "f1"') else b"1"
                self.convert(row * 2, ["semicolon"] + columns + ["0", "1", "1"],
                             b"*Vertices " + vertices + b"\r\n" + body)

    def test_a_million_distinct_names(self):
        rows = 1000000
        table = b"".join(b"n%d;m%d\n" % (i, i) for i in range(rows))
        vertices = b"".join(b'%d "n%d"\r\n%d "m%d"\r\n' % (2 * i + 1, i, 2 * i + 2, i)
                            for i in range(rows))
        edges = b"".join(b"%d %d\r\n" % (2 * i + 1, 2 * i + 2) for i in range(rows))
        # On one thread about 48 bytes per vertex beyond its name, plus fixed buffers; a run on
        # threads keeps each range's names apart as well.
        self.convert(table, ["semicolon", "1", "2", "-1", "0", "1", "1"],
                     b"*Vertices %d\r\n" % (2 * rows) + vertices + b"*Edges\r\n" + edges,
                     memory_limit=2 * rows * 64 + 48 * MB, threads=1)
        # On threads: at most 100 MB and 25 MB a thread.
        self.convert(table, ["semicolon", "1", "2", "-1", "0", "1", "1"],
                     b"*Vertices %d\r\n" % (2 * rows) + vertices + b"*Edges\r\n" + edges,
                     memory_limit=100 * MB + 4 * 25 * MB, threads=4)

    def test_degenerate_files(self):
        empty = b"*Vertices 0\r\n*Edges\r\n"
        for name, table in [("only byte 26", b"\x1a" * 100000), ("only CR", b"\r" * 100000),
                            ("nothing", b""), ("only blank rows", b" \t\r\n" * 1000)]:
            with self.subTest(name):
                self.convert(table, ["x", "1", "2", "0", "0", "1", "1"], empty)

    def test_directory_as_input_or_output(self):
        os.mkdir(self.ws.path("folder"))
        self.ws.write("in.csv", b"a\tb\n")
        run = self.ws.run(["folder", "out.net", "tab", "1", "2", "0", "0", "1", "1"])
        self.assertEqual((run.returncode, run.stderr), (1, b"Error: Input file does not exist!\n"))
        for output in ("folder", "folder/"):
            with self.subTest(output=output):
                run = self.ws.run(["in.csv", output, "tab", "1", "2", "0", "0", "1", "1"])
                self.assertEqual(run.returncode, 1)
                self.assertEqual(run.stderr.decode(), f"File access denied ({output})\n")
                self.assertEqual(os.listdir(self.ws.path("folder")), [])
        self.assertEqual(self.ws.listing(), ["folder", "in.csv"])
        self.assertEqual(self.ws.temporaries(), [])

    def test_fifo_as_input(self):
        fifo = self.ws.path("in.fifo")
        os.mkfifo(fifo)
        child = self.ws.start(["in.fifo", "out.net", "tab", "1", "2", "0", "0", "1", "1"])
        try:
            writer = open_fifo_writer(fifo, child)
            os.write(writer, b"a\tb\nb\tc\n")
            os.close(writer)
            _, err = child.communicate(timeout=RUN_TIMEOUT)
        finally:
            if child.poll() is None:
                child.kill()
                child.communicate(timeout=RUN_TIMEOUT)
        self.assertEqual((child.returncode, err), (0, b""))
        self.assertEqual(self.ws.read("out.net"),
                         b'*Vertices 3\r\n1 "a"\r\n2 "b"\r\n3 "c"\r\n*Edges\r\n1 2 1\r\n2 3 1\r\n')

    def test_fifo_as_output(self):
        fifo = self.ws.path("out.fifo")
        os.mkfifo(fifo)
        self.ws.write("in.csv", b"a\tb\n")
        # A reader that is already there lets the program open the FIFO at once; the small network
        # fits the pipe's buffer, so it is read after the run.
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        try:
            run = self.ws.run(["in.csv", "out.fifo", "tab", "1", "2", "-1", "0", "1", "1"])
            ready, _, _ = select.select([reader], [], [], 0)
            data = os.read(reader, 65536) if ready else b""
        finally:
            os.close(reader)
        self.assertEqual((run.returncode, run.stderr), (0, b""))
        self.assertEqual(data, b'*Vertices 2\r\n1 "a"\r\n2 "b"\r\n*Edges\r\n1 2\r\n')
        self.assertEqual(self.ws.listing(), ["in.csv", "out.fifo"])

    def test_output_named_like_the_input(self):
        table = make_table(self.ws.path("same.csv"), 50000)
        os.symlink("same.csv", self.ws.path("link.csv"))
        args = ["semicolon", "1", "2", "3", "0", "2", "1"]
        for output in ("same.csv", "link.csv", self.ws.path("same.csv")):
            run = self.ws.run(["same.csv", output] + args)
            self.assertEqual((run.returncode, run.stderr),
                             (1, b"Error: The output file is the input file!\n"))
            self.assertEqual(self.ws.read("same.csv"), table)
            self.assertEqual(self.ws.temporaries(), [])

    def test_two_runs_write_one_output_at_once(self):
        args = ["semicolon", "1", "2", "3", "0", "1", "1"]
        expected = []
        for name, seed in (("a.csv", 1), ("b.csv", 2)):
            make_table(self.ws.path(name), 200000, seed=seed)
            self.assertEqual(self.ws.run([name, "out.net"] + args).returncode, 0)
            expected.append(self.ws.read("out.net"))
        self.assertNotEqual(expected[0], expected[1])
        for round_number in range(8):
            with self.subTest(round=round_number):
                runs = [self.ws.start([name, "out.net"] + args) for name in ("a.csv", "b.csv")]
                for child in runs:
                    _, err = child.communicate(timeout=RUN_TIMEOUT)
                    self.assertEqual((child.returncode, err), (0, b""))
                self.assertIn(self.ws.read("out.net"), expected)
                self.assertEqual(self.ws.listing(), ["a.csv", "b.csv", "out.net"])
                self.assertEqual(self.ws.temporaries(), [])


if __name__ == "__main__":
    unittest.main()
