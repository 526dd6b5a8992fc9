// Window mode: the program's three windows and its event loop.
#pragma once

class QIcon;

namespace tabulink {

// The program's icon in every size that is stored with it; the windows show it.
QIcon ProgramIcon();

// Creates the main window, the Info window and the Report window, in this order; none is shown.
// Needs a QApplication.
void CreateWindows();
// Destroys the three windows.
void DestroyWindows();

// Runs the program without parameters: the application titled "Tabulink" with the program's icon,
// the main window centred on the screen, and the event loop until "Exit" or the main window is
// closed. Returns 0.
int RunWindowMode(int argc, char** argv);

}  // namespace tabulink
