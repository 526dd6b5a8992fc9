// Small helpers shared by the window tests.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QPlainTextEdit>
#include <QStringList>

#include "ui/Unit3.h"

namespace tabulink::testing {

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

}  // namespace tabulink::testing
