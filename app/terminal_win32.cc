// SPDX-License-Identifier: MIT
// What the progress bar asks of Windows. Standard error reaches a console through WriteConsoleW,
// which the bar's redrawing does not use, so the Windows program draws no bar.
#include "app/progress_bar.h"

namespace tabulink {

int StandardErrorColumns() { return 0; }

std::optional<uint64_t> StandardInputSize() { return std::nullopt; }

}  // namespace tabulink
