#include "ui/window_mode.h"

#include <QApplication>

#include "engine/messages.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/create.h"
#include "ui/window_feedback.h"

namespace tabulink {

void CreateWindows() {
  Form1 = new TForm1;
  Form2 = new TForm2;
  Form3 = new TForm3;
}

void DestroyWindows() {
  delete Form3;
  Form3 = nullptr;
  delete Form2;
  Form2 = nullptr;
  delete Form1;
  Form1 = nullptr;
}

int RunWindowMode(int argc, char** argv) {
  QApplication application(argc, argv);
  // The application's name only: a display name would be added to every window caption.
  QApplication::setApplicationName(FromBytes(messages::kApplicationTitle));
  CreateWindows();
  Form1->show();
  QApplication::exec();
  DestroyWindows();
  return 0;
}

}  // namespace tabulink
