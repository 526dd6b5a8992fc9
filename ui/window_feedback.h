// SPDX-License-Identifier: MIT
// How a run and the column preview reach the user in window mode.
#pragma once

#include <QString>
#include <string_view>

#include "engine/run_error.h"
#include "engine/run_feedback.h"

class QWidget;

namespace tabulink {

// Report lines go to the Report window's memo, status and progress to the main window, and the two
// boxes are real modal message boxes. Used on the window thread only (a run on its own thread
// reaches it through RunBesideWindows).
class WindowFeedback : public RunFeedback {
 public:
  void AppendReportLine(std::string_view line) override;
  void SetStatusText(std::string_view text) override;
  void SetProgress(int percent) override;
  void MessageBox(std::string_view text) override;
  void ErrorBox(std::string_view message) override;

  // A report line that is already a window text (a file name as the field shows it).
  void AppendReportText(const QString& line);
  // The error box for an error that ended a handler; the file it names is shown as the file
  // system spells it.
  void ErrorBoxFor(const RunError& error);
};

// The table's and the engine's bytes as a text to show, decoded in the system's 8-bit encoding,
// which Qt 6 takes to be UTF-8 on Unix; a byte that is no part of a valid sequence shows as U+FFFD.
// Only the window decodes: the bytes that a run reads and writes never pass through here.
QString FromBytes(std::string_view bytes);
// A text typed into the window (the other separator, prefixes, suffixes) as bytes in the system's
// encoding. File names are not texts: they go through QFile::encodeName and decodeName.
std::string ToBytes(const QString& text);

// Moves a top-level window so that it stands in the middle of its screen.
void CentreOnScreen(QWidget* window);

// Gives a top-level window a fixed client size, and no maximise button, which such a window has no
// use for; minimise and close stay.
void FixSize(QWidget* window, int width, int height);

// Gives a text field, combo box or memo the tooltip background of the palette.
void UseHintBackground(QWidget* widget);

}  // namespace tabulink
