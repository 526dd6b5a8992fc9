// SPDX-License-Identifier: MIT
#include "engine/network_assembly.h"

#include "engine/messages.h"
#include "engine/progress.h"

namespace tabulink {

void AssembleNetwork(NetworkParts& parts, RunSettings& settings, NetworkWriter& pajek,
                     RunFeedback* window) {
  const uint64_t first_count = parts.first.size();
  const uint64_t second_count = parts.two_mode ? parts.second->size() : 0;
  const auto edge_count = static_cast<uint64_t>(parts.edges.count());
  pajek.VerticesLine(first_count, second_count, parts.two_mode);
  if (window != nullptr) {
    window->AppendReportLine(messages::VerticesCreated(
        static_cast<int64_t>(first_count), static_cast<int64_t>(second_count), parts.two_mode));
  }

  ProgressSteps progress(window, 50, static_cast<int64_t>(edge_count + first_count + second_count));
  int64_t line = 0;
  pajek.VertexLines(parts.first, 0, progress, line);
  if (parts.two_mode) pajek.VertexLines(*parts.second, first_count, progress, line);

  pajek.DirectionLine(settings.Undirected());

  const uint64_t shift = parts.two_mode ? first_count : 0;
  EdgeSpool::Reader edges = parts.edges.ReadBack();
  pajek.EdgeLines(edges, shift, progress, line);
}

}  // namespace tabulink
