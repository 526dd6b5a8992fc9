// SPDX-License-Identifier: MIT
// Start-up on Windows: the parameters arrive as UTF-16 (wmain) and become UTF-8, as file names are
// everywhere inside the program. Messages go to a console as UTF-16, so that any name shows as it
// is, and to a pipe or a file as UTF-8 bytes, as on the other systems. There are no windows.
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/progress_bar.h"
#include "engine/platform/win32_unicode.h"

namespace {

// Collects what is written and hands it to a standard handle at each flush.
class HandleBuffer : public std::streambuf {
 public:
  explicit HandleBuffer(DWORD which) : handle_(GetStdHandle(which)) {
    DWORD mode = 0;
    console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE &&
               GetFileType(handle_) == FILE_TYPE_CHAR && GetConsoleMode(handle_, &mode);
  }
  ~HandleBuffer() override { sync(); }
  HandleBuffer(const HandleBuffer&) = delete;
  HandleBuffer& operator=(const HandleBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) pending_ += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    pending_.append(data, static_cast<size_t>(size));
    return size;
  }
  int sync() override {
    if (pending_.empty()) return 0;
    bool ok = true;
    if (console_) {
      // Only whole characters: a flush never falls inside one here, as every message ends in a
      // line end.
      const std::wstring wide = tabulink::Utf16FromUtf8(pending_);
      DWORD written = 0;
      ok = WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &written,
                         nullptr) != 0;
    } else {
      const char* data = pending_.data();
      size_t left = pending_.size();
      while (ok && left > 0) {
        DWORD written = 0;
        ok = WriteFile(handle_, data, static_cast<DWORD>(left), &written, nullptr) != 0 &&
             written > 0;
        data += written;
        left -= written;
      }
    }
    pending_.clear();
    return ok ? 0 : -1;
  }

 private:
  HANDLE handle_;
  bool console_ = false;
  std::string pending_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  HandleBuffer out_buffer(STD_OUTPUT_HANDLE);
  HandleBuffer err_buffer(STD_ERROR_HANDLE);
  std::ostream out(&out_buffer);
  std::ostream err(&err_buffer);
  if (argc <= 1) {
    err << "This build of Tabulink has no windows; see tabulink --help.\n" << std::flush;
    return 1;
  }
  std::vector<std::string> parameters;
  for (int i = 0; i < argc; ++i) parameters.push_back(tabulink::Utf8FromUtf16(argv[i]));
  // "tabulink /?" asks for help, as Windows programs take it.
  if (argc == 2 && parameters[1] == "/?") parameters[1] = "--help";
  std::vector<char*> pointers;
  for (std::string& parameter : parameters) pointers.push_back(parameter.data());
  pointers.push_back(nullptr);
  return tabulink::RunCommandLine(argc, pointers.data(), out, err,
                                  tabulink::StandardErrorColumns());
}
