// SPDX-License-Identifier: MIT
// A network file's format: the lines of the network (its vertices, its direction and its edges)
// and of what is written beside it or with it (partitions, vectors, a project's sections), each
// from structured values. Pajek (pajek_writer.h) is the format there is; another format is one
// more writer.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/edge_record.h"
#include "engine/edge_spool.h"
#include "engine/progress.h"
#include "engine/vertex_dictionary.h"

namespace tabulink {

class NetworkWriter {
 public:
  virtual ~NetworkWriter() = default;

  // The head of a vertex list of first_count + second_count vertices; in 2-mode the first set's
  // size is told as well.
  virtual void VerticesLine(uint64_t first_count, uint64_t second_count, bool two_mode) = 0;
  // Vertex `number` (from 1) and its label, as the dictionary keeps it.
  virtual void VertexLine(uint64_t number, std::string_view label) = 0;
  // VertexLine for every vertex of `names` in number order, `shift` added to its number (the
  // second set of a 2-mode network), and progress.At(++line) after each.
  virtual void VertexLines(const VertexDictionary& names, uint64_t shift, ProgressSteps& progress,
                           int64_t& line) = 0;
  // A vertex line with more than its label: `attributes` are the text after it as the vertex
  // tables give it (the coordinates, then the appended template), starting with a blank.
  virtual void VertexLine(uint64_t number, std::string_view label,
                          std::string_view attributes) = 0;
  // The head of the edge list: undirected edges or directed arcs.
  virtual void DirectionLine(bool undirected) = 0;
  // The head of relation `relation`'s edges (from 1) in a network of several relations.
  virtual void RelationLine(bool undirected, uint64_t relation, std::string_view name) = 0;
  // One edge record, `shift` added to its second number (2-mode).
  virtual void RecordLine(const EdgeRecord& edge, uint64_t shift) = 0;
  // Every record of `edges` in turn, `shift` added to its second number (2-mode), and
  // progress.At(++line) after each.
  virtual void EdgeLines(EdgeSpool::Reader& edges, uint64_t shift, ProgressSteps& progress,
                         int64_t& line) = 0;

  // A project's sections: the network's head, and the head of a partition or vector that follows
  // its values (written by the Vertices, ClassLine and NumberLine calls).
  virtual void NetworkSection(std::string_view name) = 0;
  virtual void PartitionSection(std::string_view name) = 0;
  virtual void VectorSection(std::string_view name) = 0;
  // One vertex's value in a partition (a class) or a vector (a number as text).
  virtual void ClassLine(int64_t value) = 0;
  virtual void NumberLine(std::string_view number) = 0;
};

}  // namespace tabulink
