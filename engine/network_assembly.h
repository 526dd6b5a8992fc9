// SPDX-License-Identifier: MIT
// The last phase of a run: the network file's lines from the dictionaries and the edge records.
#pragma once

#include <cstdint>

#include "engine/network_parts.h"
#include "engine/network_writer.h"
#include "engine/run_feedback.h"
#include "engine/run_settings.h"

namespace tabulink {

// Writes the network through `out`: the vertex lines (second-mode numbers after the first mode),
// the direction line as `settings.Undirected()` says when that line is due, and the edge lines.
// With `window` feedback it reports the vertex count and the progress from 50 on. With vertex lines
// in `parts`, those give the labels and the text after them. With relations, the edges are written
// one section per relation (`*Edges :1 "name"`), or only those of `relation` under the plain
// direction line when it is not kAllRelations.
inline constexpr int64_t kAllRelations = -1;
void AssembleNetwork(NetworkParts& parts, RunSettings& settings, NetworkWriter& out,
                     RunFeedback* window, int64_t relation = kAllRelations);

}  // namespace tabulink
