// SPDX-License-Identifier: MIT
// Whether two file names lead to one file, judged as the system would before any of them exists:
// for outputs that must not be written over one another, the input or standard input.
#pragma once

#include <string>
#include <string_view>

namespace tabulink {

// The name by which the system knows the file at `path`: absolute, with "." and ".." resolved (and
// the links among the folders that exist), and on Windows in the letter case by which the file
// system compares names. Equal keys name one file.
std::string PathKey(const std::string& path);

// True when `a` and `b` name one file: the same key, or the same existing file by its identity
// (device and inode, volume and file index), whatever links lead there.
bool SameOutputPath(const std::string& a, const std::string& b);

// True when the file that standard input reads is the file at `path`.
bool IsStandardInputFile(const std::string& path);

// True when the last name in `path` is one that the system keeps for a device: on Windows CON,
// PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, in any letter case and with any extension; never
// on POSIX, where devices live under /dev.
bool IsReservedDeviceName(std::string_view path);

}  // namespace tabulink
