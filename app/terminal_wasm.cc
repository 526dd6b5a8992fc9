// SPDX-License-Identifier: MIT
// What the progress bar asks of a browser's module: no terminal (isatty answers 1 for every stream
// there, so it is not asked: the page draws its own progress), and no standard input to convert.
#include "app/progress_bar.h"

namespace tabulink {

int StandardErrorColumns() { return 0; }

std::optional<uint64_t> StandardInputSize() { return std::nullopt; }

bool ProgramOffersWindow() { return false; }

}  // namespace tabulink
