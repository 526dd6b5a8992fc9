# SPDX-License-Identifier: MIT
"""The progress bar end to end: tabulink reads a table that arrives slowly on standard input. With
standard error on a pseudo-terminal the bar appears and is erased before the summary line or the
error message; with standard error on a pipe, or with -q, no bar is written.

The bar is first drawn a second into the run. The table's last parts are written, in chunks larger
than a pipe holds, only after sleeps that add up to more than that, so the run is still reading
them a second after it began, however fast or slow the machine: only the sleeps' lower bound counts.

Usage: progress_on_terminal.py TABULINK"""
import os
import pty
import re
import subprocess
import sys
import tempfile
import threading
import time

BAR = r"\rtabulink: \d+ rows?, [\d.]+ k?M?B read *"
ERASED = r"\r +\r"


def slow_run(binary, args, stderr_on_terminal, seconds, last_row=""):
    """Runs tabulink with a table fed over `seconds`; returns its status and what it wrote to
    standard error (on a terminal, line ends arrive as CR LF)."""
    if stderr_on_terminal:
        reading, writing = pty.openpty()
    else:
        reading, writing = os.pipe()
    with tempfile.TemporaryDirectory() as folder:
        process = subprocess.Popen(
            [binary, "-", "-o", os.path.join(folder, "out.net"), "-w", "3"] + args,
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=writing)
        os.close(writing)
        received = []

        def drain():
            while True:
                try:
                    data = os.read(reading, 65536)
                except OSError:  # a pseudo-terminal whose other side is closed
                    break
                if not data:
                    break
                received.append(data)

        reader = threading.Thread(target=drain)
        reader.start()
        chunks = 20
        process.stdin.write(b"from,to,w\n")
        for chunk in range(chunks):
            rows = "".join(f"name{i % 5000},other{i % 7000},{i % 10}\n"
                           for i in range(chunk * 5000, (chunk + 1) * 5000))
            process.stdin.write(rows.encode())
            process.stdin.flush()
            time.sleep(seconds / chunks)
        process.stdin.write(last_row.encode())
        process.stdin.close()
        status = process.wait()
        reader.join()
        os.close(reading)
    return status, b"".join(received).decode()


def expect(what, pattern, status, text, wanted_status=0):
    if status != wanted_status or not re.fullmatch(pattern, text, re.DOTALL):
        print(f"FAIL: {what}: status {status}, standard error {text!r}")
        return False
    return True


def main():
    binary = sys.argv[1]
    summary = r"tabulink: 12000 vertices, 100000 edges from 100000 rows \(delimiter ',' detected\)"
    ok = True
    status, text = slow_run(binary, [], True, 2.0)
    ok &= expect("terminal", f"(?:{BAR})+{ERASED}{summary}\r\n", status, text)
    status, text = slow_run(binary, [], True, 2.0, "x,y,N/A\n")
    ok &= expect("terminal, error at the end",
                 f"(?:{BAR})+{ERASED}tabulink: -:100002: weight 'N/A' [^\r\n]*\r\n", status,
                 text, 1)
    status, text = slow_run(binary, [], False, 1.5)
    ok &= expect("pipe", f"{summary}\n", status, text)
    status, text = slow_run(binary, ["-q"], True, 1.5)
    ok &= expect("terminal, -q", "", status, text)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
