// SPDX-License-Identifier: MIT
// How a conversion run and the column preview talk to the user. The window shows these in the
// Report window, the status bar, the progress bar and message boxes; the command line writes the
// two boxes to standard error and drops the rest.
#pragma once

#include <cstdint>
#include <string_view>

namespace tabulink {

class RunFeedback {
 public:
  virtual ~RunFeedback() = default;

  // A new last line of the Report window; never shows or moves it.
  virtual void AppendReportLine(std::string_view line) = 0;
  // Replaces the whole status text.
  virtual void SetStatusText(std::string_view text) = 0;
  // Sets the progress, 0 to 100. While rows or lines are copied it is called only where the value
  // changes.
  virtual void SetProgress(int percent) = 0;
  // A modal message box (caption "Tabulink", no icon, OK); returns once it is closed.
  virtual void MessageBox(std::string_view text) = 0;
  // The error box: `message` is shown with the full-stop rule of messages::ErrorBoxText.
  virtual void ErrorBox(std::string_view message) = 0;
  // How far a command-line run under the named-option rules has read: `rows` data rows so far.
  // Called between rows, about once for every block the table reader takes in, and once with
  // `finished` after the last row, before the network is written. Ignored unless overridden.
  virtual void RowsRead(int64_t /*rows*/, bool /*finished*/) {}
};

// Feedback that nobody hears; a front end overrides what it shows.
class SilentFeedback : public RunFeedback {
 public:
  void AppendReportLine(std::string_view) override {}
  void SetStatusText(std::string_view) override {}
  void SetProgress(int) override {}
  void MessageBox(std::string_view) override {}
  void ErrorBox(std::string_view) override {}
};

}  // namespace tabulink
