// SPDX-License-Identifier: MIT
// A window-mode run on a thread of its own, so that the windows go on painting while it reads.
#pragma once

#include <functional>
#include <string_view>

#include "engine/run_feedback.h"

namespace tabulink {

// Runs `body` on a thread of its own and returns once it has returned, rethrowing what it threw.
// The body reports through the RunFeedback it is given, which hands every call on, in order, to
// `window` on the calling thread (the window thread); a message box is shown there, and the body
// waits until it is closed. Meanwhile the window thread paints and handles the windows' events,
// but the user's input (mouse, keyboard, closing a window) reaches only message boxes: the windows
// do not react to the user until the run returns, so the controls keep their values for the whole
// run. A window that the user asked to close meanwhile is closed once the run has returned.
void RunBesideWindows(const std::function<void(RunFeedback&)>& body, RunFeedback& window);

// For tests: when set, called on the run's thread with every status text the run sets, after the
// window thread has been handed it; the run goes on when it returns.
inline std::function<void(std::string_view)> run_status_probe;

}  // namespace tabulink
