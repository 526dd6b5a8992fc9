// SPDX-License-Identifier: MIT
// Window mode: the program's three windows and its event loop.
#pragma once

#include <string_view>

class QIcon;

namespace tabulink {

// Written to standard error when no window can be opened.
inline constexpr std::string_view kNoDisplayMessage =
    "tabulink: cannot open a window (no display); 'tabulink --help' shows the command line";

// The program's icon in every size that is stored with it; the windows show it.
QIcon ProgramIcon();

// Creates the main window, the Info window and the Report window, in this order; none is shown.
// Needs a QApplication.
void CreateWindows();
// Destroys the three windows.
void DestroyWindows();

// Whether the platform plugin that a QApplication would load can open a window: X11 needs a
// display that accepts a connection, Wayland a compositor's socket; offscreen, minimal and the
// other platforms count as able. Needs no application object.
bool WindowCanOpen();

// Runs the program without parameters: the application titled "Tabulink" with the program's icon,
// the main window centred on the screen, and the event loop until "Exit" or the main window is
// closed. Returns 0; where no window can open, writes kNoDisplayMessage to standard error and
// returns 1.
int RunWindowMode(int argc, char** argv);

}  // namespace tabulink
