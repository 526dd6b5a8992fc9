// SPDX-License-Identifier: MIT
#include "ui/Unit3.h"

#include <QPlainTextEdit>

#include "engine/messages.h"
#include "ui/window_feedback.h"

namespace tabulink {

// Builds the Report window as one read-only text box that fills it, so the log can be read,
// selected and copied but not edited.
TForm3::TForm3() {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("Tabulink: Report"));
  FixSize(this, kClientWidth, kClientHeight);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(0, 0, kClientWidth, kClientHeight);
  Memo1->setReadOnly(true);
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // A permanent scroll bar keeps the wrap width the same when the log outgrows the window.
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  UseHintBackground(Memo1);
}

}  // namespace tabulink
