// SPDX-License-Identifier: MIT
#include "engine/network_assembly.h"

#include "engine/messages.h"
#include "engine/pajek_writer.h"
#include "engine/progress.h"

namespace tabulink {

void AssembleNetwork(NetworkParts& parts, RunSettings& settings, BufferedWriter& out,
                     RunFeedback* window, int64_t relation) {
  const uint64_t first_count = parts.first.size();
  const uint64_t second_count = parts.two_mode ? parts.second->size() : 0;
  const auto edge_count = static_cast<uint64_t>(parts.edges.count());
  PajekWriter pajek(out);
  pajek.VerticesLine(first_count, second_count, parts.two_mode);
  if (window != nullptr) {
    window->AppendReportLine(messages::VerticesCreated(
        static_cast<int64_t>(first_count), static_cast<int64_t>(second_count), parts.two_mode));
  }

  ProgressSteps progress(window, 50, static_cast<int64_t>(edge_count + first_count + second_count));
  int64_t line = 0;
  const VertexLines* const lines = parts.vertex_lines.get();
  const auto vertex = [&](uint64_t number, std::string_view label) {
    if (lines == nullptr) {
      pajek.VertexLine(number, label);
    } else {
      const std::string& own = lines->labels[number - 1];
      pajek.VertexLine(number, own.empty() ? label : own, lines->further[number - 1]);
    }
    progress.At(++line);
  };
  parts.first.ForEachVertex(vertex);
  if (parts.two_mode) {
    parts.second->ForEachVertex(
        [&](uint32_t number, std::string_view label) { vertex(number + first_count, label); });
  }

  const uint64_t shift = parts.two_mode ? first_count : 0;
  if (parts.relations) {
    const RelationEdges& relations = *parts.relations;
    const bool undirected = settings.Undirected();
    const auto edge = [&](uint32_t from, uint32_t to, std::string_view further) {
      pajek.EdgeLine(from, to + shift, further);
    };
    if (relation != kAllRelations) {
      pajek.DirectionLine(undirected);
      relations.ForEachEdge(static_cast<uint32_t>(relation), edge);
      return;
    }
    if (relations.size() == 0) pajek.DirectionLine(undirected);
    for (uint32_t r = 0; r < relations.size(); ++r) {
      pajek.RelationLine(undirected, r + 1, relations.name(r));
      relations.ForEachEdge(r, edge);
    }
    return;
  }
  pajek.DirectionLine(settings.Undirected());

  EdgeSpool::Reader edges = parts.edges.ReadBack();
  uint32_t from;
  uint32_t to;
  std::string_view further;
  while (edges.Next(from, to, further)) {
    pajek.EdgeLine(from, to + shift, further);
    progress.At(++line);
  }
}

}  // namespace tabulink
