#include "ui/window_mode.h"

#include <QApplication>
#include <QIcon>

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

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/tabulink/icons/hicolor/%1x%1/apps/tabulink.png").arg(size));
  }
  return icon;
}

int RunWindowMode(int argc, char** argv) {
  QApplication application(argc, argv);
  // The application's name only: a display name would be added to every window caption.
  QApplication::setApplicationName(FromBytes(messages::kApplicationTitle));
  QApplication::setWindowIcon(ProgramIcon());
  CreateWindows();
  Form1->show();
  QApplication::exec();
  DestroyWindows();
  return 0;
}

}  // namespace tabulink
