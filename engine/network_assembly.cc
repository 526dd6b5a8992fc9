// SPDX-License-Identifier: MIT
#include "engine/network_assembly.h"

#include "engine/messages.h"
#include "engine/progress.h"

namespace tabulink {

namespace {

// The vertex lines of one set with the labels and attributes that the vertex tables gave.
void VertexLinesWith(const VertexLines& lines, const VertexDictionary& names, uint64_t shift,
                     NetworkWriter& out, ProgressSteps& progress, int64_t& line) {
  names.ForEachVertex([&](uint32_t number, std::string_view label) {
    // Dictionary numbers start at 1 and the labels of both sets lie in one array, the first set in
    // front. With 5 vertices in the first set, vertex 2 of the second is at 2 + 5 - 1 = 6.
    const auto at = static_cast<size_t>(number + shift - 1);
    const std::string& own = lines.labels[at];
    // An empty label in the table falls back to the name in the dictionary.
    out.VertexLine(number + shift, own.empty() ? label : std::string_view(own), lines.further[at]);
    progress.At(++line);
  });
}

}  // namespace

void AssembleNetwork(NetworkParts& parts, RunSettings& settings, NetworkWriter& pajek,
                     RunFeedback* window, int64_t relation) {
  const uint64_t first_count = parts.first.size();
  const uint64_t second_count = parts.two_mode ? parts.second->size() : 0;
  const auto edge_count =
      static_cast<uint64_t>(parts.relations ? parts.relations->edges() : parts.edges.count());
  pajek.VerticesLine(first_count, second_count, parts.two_mode);
  if (window != nullptr) {
    window->AppendReportLine(messages::VerticesCreated(
        static_cast<int64_t>(first_count), static_cast<int64_t>(second_count), parts.two_mode));
  }

  ProgressSteps progress(window, 50, static_cast<int64_t>(edge_count + first_count + second_count));
  // One counter runs on through the vertices of both sets and the edges, to match the total given
  // to progress.
  int64_t line = 0;
  if (parts.vertex_lines) {
    VertexLinesWith(*parts.vertex_lines, parts.first, 0, pajek, progress, line);
    if (parts.two_mode) {
      VertexLinesWith(*parts.vertex_lines, *parts.second, first_count, pajek, progress, line);
    }
  } else {
    pajek.VertexLines(parts.first, 0, progress, line);
    if (parts.two_mode) pajek.VertexLines(*parts.second, first_count, progress, line);
  }

  // Second-set vertices were written after the first set, so the edge lines need the same offset
  // as their vertex lines; a 1-mode network has none.
  const uint64_t shift = parts.two_mode ? first_count : 0;
  const bool undirected = settings.Undirected();
  if (parts.relations) {
    RelationEdges& relations = *parts.relations;
    const auto edge = [&](const EdgeRecord& record) {
      pajek.RecordLine(record, shift);
      progress.At(++line);
    };
    if (relation != kAllRelations) {
      pajek.DirectionLine(undirected);
      // The relation is an index from 0, as in the loop below, and must be below relations.size()
      // because nothing here checks it.
      relations.ForEachEdge(static_cast<uint32_t>(relation), edge);
      return;
    }
    // Without relations the loop writes no section heading, so the plain direction line stands in
    // for it.
    if (relations.size() == 0) pajek.DirectionLine(undirected);
    for (uint32_t r = 0; r < relations.size(); ++r) {
      // Sections are numbered from 1 while the index starts at 0, so relation 0 is written as :1.
      pajek.RelationLine(undirected, r + 1, relations.name(r));
      relations.ForEachEdge(r, edge);
    }
    return;
  }
  pajek.DirectionLine(undirected);

  EdgeSpool::Reader edges = parts.edges.ReadBack();
  pajek.EdgeLines(edges, shift, progress, line);
}

}  // namespace tabulink
