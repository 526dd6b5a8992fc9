// The Info window: name, version, picture, description and the user-guide link.
#pragma once

#include <QColor>
#include <QLabel>
#include <QWidget>

class QPlainTextEdit;

namespace tabulink {

// A label that reports a click of the left mouse button on it.
class ClickableLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

 Q_SIGNALS:
  void Clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A filled, outlined rectangle.
class Shape : public QWidget {
 public:
  Shape(QWidget* parent, QColor colour);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
};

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
  Shape* Shape1;
  QLabel* Label1;
  QLabel* Label2;
  ClickableLabel* Label3;
  QPlainTextEdit* Memo2;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool centred_ = false;
};

// The Info window, from start-up to the end of the program.
inline TForm2* Form2 = nullptr;

// The user guide's address, the caption of the link.
QString UserGuideAddress();

}  // namespace tabulink
