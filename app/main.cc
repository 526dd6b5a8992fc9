// SPDX-License-Identifier: MIT
// Start-up: with parameters, one command-line conversion without any window; without, the windows.
#include <iostream>

#include "app/command_line.h"
#include "app/progress_bar.h"
#if TABULINK_WITH_UI
#include "ui/window_mode.h"
#endif

int main(int argc, char** argv) {
  // The mode is decided before any application object exists, so that command-line mode needs no
  // display.
  if (argc > 1) {
    return tabulink::RunCommandLine(argc, argv, std::cout, std::cerr,
                                    tabulink::StandardErrorColumns());
  }
#if TABULINK_WITH_UI
  return tabulink::RunWindowMode(argc, argv);
#else
  std::cerr << "This build of Tabulink has no windows; see tabulink --help.\n";
  return 1;
#endif
}
