// SPDX-License-Identifier: MIT
// The Report window: a read-only log of everything since the program started.
#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace tabulink {

// Report window: the log to which selections and runs append lines; closing it only hides it.
class TForm3 : public QWidget {
 public:
  static constexpr int kClientWidth = 784;
  static constexpr int kClientHeight = 201;

  TForm3();

  // Lines are only ever appended, whether the window is visible or hidden.
  QPlainTextEdit* Memo1;
};

// The Report window, from start-up to the end of the program.
inline TForm3* Form3 = nullptr;

}  // namespace tabulink
