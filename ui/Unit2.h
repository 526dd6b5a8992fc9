// SPDX-License-Identifier: MIT
// The Info window: name, version, picture, description and the user-guide link.
#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

class QFrame;
class QPlainTextEdit;

namespace tabulink {

// Info window: shown without being modal by the main window's "Info" button; closing only hides it.
class TForm2 : public QWidget {
 public:
  static constexpr int kClientWidth = 421;
  static constexpr int kClientHeight = 102;
  static constexpr QColor kDarkGreen{0, 102, 0};
  // Where the Info window's picture is stored with the program.
  static constexpr const char* kPicturePath = ":/tabulink/info_picture.jpg";

  TForm2();

  // Opens the caption of the clicked label with the desktop's handler; a failure goes unreported.
  void Label3Click(QObject* sender);

  QLabel* Image1;
  QFrame* Shape1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QPlainTextEdit* Memo2;

 protected:
  void showEvent(QShowEvent* event) override;
  // Turns a click on Label3, and on nothing else, into Label3Click.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool centred_ = false;
};

// The Info window, from start-up to the end of the program.
inline TForm2* Form2 = nullptr;

// The user guide's address, the caption of the link: the address configured at build time, or else
// UserGuideAddressBeside(the running program's folder).
QString UserGuideAddress();
// The file address of the user guide where the install layout puts it beside a program that lives
// in program_folder (../share/doc/tabulink/user-guide.html from bin/).
QString UserGuideAddressBeside(const QString& program_folder);

}  // namespace tabulink
