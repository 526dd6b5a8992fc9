// SPDX-License-Identifier: MIT
// Small helpers shared by the window tests.
#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>

#include "ui/Unit3.h"

namespace tabulink::testing {

// How long a test waits for something that must happen (a window shown, an event loop ended): it
// goes on as soon as it happens, so the bound only ends a hang and is far beyond what a loaded
// machine needs.
inline constexpr int kWaitMs = 60000;

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every line of the Report window's memo.
inline QStringList ReportLines() { return Form3->Memo1->toPlainText().split(QLatin1Char('\n')); }

// The lines appended since the memo held `before` lines.
inline QStringList ReportLinesSince(qsizetype before) { return ReportLines().mid(before); }

inline qsizetype ReportLineCount() {
  return Form3->Memo1->document()->isEmpty() ? 0 : ReportLines().size();
}

// The captions of a window (labels and the texts of buttons, check boxes and radio buttons, hidden
// ones too) that its fonts do not let show in full: wider or higher than their control allows, or
// reaching past the control's parent. Each as "text: why".
inline QStringList CutCaptions(const QWidget* window) {
  QStringList cut;
  const auto report = [&cut](const QString& text, const QString& why) {
    cut << text + QStringLiteral(": ") + why;
  };
  const auto size_text = [](QSize size) {
    return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
  };
  for (const QWidget* widget : window->findChildren<QWidget*>()) {
    if (widget->window() != window) continue;  // a dialog of the window's own
    QString text;
    QSize needed;
    QSize room = widget->size();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      text = label->text();
      needed = label->sizeHint();
    } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
      // Push buttons: the text within the room that the style leaves inside the frame.
      text = button->text();
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = text;
      room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).size();
      needed = QSize(button->fontMetrics().horizontalAdvance(text), button->fontMetrics().height());
    } else if (const auto* box = qobject_cast<const QAbstractButton*>(widget)) {
      // Check boxes and radio buttons: indicator, spacing and text, as the style measures them.
      text = box->text();
      needed = box->sizeHint();
    }
    if (text.isEmpty()) continue;
    if (needed.width() > room.width() || needed.height() > room.height()) {
      report(text, QStringLiteral("needs ") + size_text(needed) + QStringLiteral(", has ") +
                       size_text(room));
    }
    const QWidget* parent = widget->parentWidget();
    if (!parent->rect().contains(widget->geometry())) {
      report(text, QStringLiteral("reaches past its parent"));
    }
    // Siblings created later are painted over it: they must leave the text's ink alone (all of a
    // button, whose text the style places).
    QRect ink = widget->geometry();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      const QFontMetrics metrics = label->fontMetrics();
      const QRect contents = label->contentsRect();
      const QRect line =
          QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                              QSize(metrics.horizontalAdvance(text), metrics.height()), contents);
      ink = metrics.tightBoundingRect(text)
                .translated(line.left(), line.top() + metrics.ascent())
                .translated(label->pos());
    }
    const QObjectList& siblings = parent->children();
    for (qsizetype i = siblings.indexOf(widget) + 1; i < siblings.size(); ++i) {
      const auto* sibling = qobject_cast<const QWidget*>(siblings[i]);
      if (sibling != nullptr && !sibling->isWindow() && sibling->geometry().intersects(ink)) {
        report(text, QStringLiteral("under ") + sibling->objectName());
      }
    }
  }
  return cut;
}

// A window of fixed size: no resizing and no maximise button; minimise and close stay.
inline bool FixedWithoutMaximise(const QWidget* window) {
  const Qt::WindowFlags flags = window->windowFlags();
  return window->minimumSize() == window->maximumSize() &&
         !flags.testFlag(Qt::WindowMaximizeButtonHint) &&
         flags.testFlag(Qt::WindowMinimizeButtonHint) && flags.testFlag(Qt::WindowCloseButtonHint);
}

}  // namespace tabulink::testing
