# SPDX-License-Identifier: MIT
"""Interrupts a run at the moment it writes into a file it made:
  signal_on_create.py FOLDER PREFIX SIGNAL COMMAND...
starts COMMAND (standard streams on /dev/null) with FOLDER watched by inotify, sends it SIGNAL
(INT, KILL, ...) as soon as a file whose name starts with PREFIX appears there and is first written
to, and prints one line when COMMAND has ended: its status as a shell gives it (128 + N for a
signal) and "made" or "never made" (whether the file appeared). A run that writes the file is so
caught within microseconds of it, however fast the machine; a run that ends without writing it is
waited for and reported, never signalled.

The signal waits for the first write, not the creation: between creating its temporary output and
marking it for deletion on close a Windows program has no way to have the file removed if it is
killed, and that step is not what the cases mean to interrupt."""

import ctypes
import os
import select
import signal
import struct
import subprocess
import sys

IN_CREATE = 0x100
IN_MOVED_TO = 0x80
IN_MODIFY = 0x2
EVENT = struct.Struct("iIII")  # struct inotify_event without its name


def watch(folder):
    libc = ctypes.CDLL(None, use_errno=True)
    fd = libc.inotify_init1(os.O_CLOEXEC)
    if fd < 0:
        raise OSError(ctypes.get_errno(), "inotify_init1")
    if libc.inotify_add_watch(fd, os.fsencode(folder), IN_CREATE | IN_MOVED_TO | IN_MODIFY) < 0:
        raise OSError(ctypes.get_errno(), f"inotify_add_watch {folder}")
    return fd


def names(fd):
    data = os.read(fd, 65536)
    at = 0
    while at < len(data):
        _, mask, _, length = EVENT.unpack_from(data, at)
        at += EVENT.size
        yield mask, data[at:at + length].rstrip(b"\0").decode(errors="replace")
        at += length


def main():
    folder, prefix, name, *command = sys.argv[1:]
    number = signal.Signals["SIG" + name]
    fd = watch(folder)
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    made = written = False
    while not written:
        ended = child.poll() is not None
        # The timeout only notices a run that ends without the file; the file wakes us at once.
        # After the end, the events that came before it are still read.
        while not written and select.select([fd], [], [], 0 if ended else 0.1)[0]:
            for mask, n in names(fd):
                if n.startswith(prefix):
                    made = True
                    written = written or bool(mask & IN_MODIFY)
        if ended:
            break
    if written:
        child.send_signal(number)  # nothing when the run has already ended
    status = child.wait()
    print(128 - status if status < 0 else status, "made" if made else "never made")


if __name__ == "__main__":
    main()
