// SPDX-License-Identifier: MIT
// The last phase of a run: the network file's lines from the dictionaries and the edge records.
#pragma once

#include "engine/network_parts.h"
#include "engine/network_writer.h"
#include "engine/run_feedback.h"
#include "engine/run_settings.h"

namespace tabulink {

// Writes the network through `out`: the vertex lines (second-mode numbers after the first mode),
// the direction line as `settings.Undirected()` says when that line is due, and the edge lines.
// With `window` feedback it reports the vertex count and the progress from 50 on.
void AssembleNetwork(NetworkParts& parts, RunSettings& settings, NetworkWriter& out,
                     RunFeedback* window);

}  // namespace tabulink
