// SPDX-License-Identifier: MIT
// The settings of a window-mode run, read from the main window's controls.
#pragma once

#include <optional>

#include "engine/conversion_run.h"

namespace tabulink {

class TForm1;

// Reads each setting from its control when the run takes it. A run holds the event loop, so the
// controls cannot change while it goes on: the edge format is built once per run, and the separator
// comes from the window's cache.
class WindowSettings : public RunSettings {
 public:
  explicit WindowSettings(TForm1& form) : form_(form) {}

  std::string InputFileName() override;
  std::string OutputFileName() override;
  std::string_view Separator() override;
  int64_t FirstColumn() override;
  int64_t SecondColumn() override;
  int64_t Mode() override;
  int64_t TopLinesToIgnore() override;
  const EdgeFormat& EdgeRecordFormat() override;
  bool EmptyCellsAllowed() override;
  bool LoopsAllowed() override;
  bool Undirected() override;

 private:
  TForm1& form_;
  std::optional<EdgeFormat> format_;
};

}  // namespace tabulink
