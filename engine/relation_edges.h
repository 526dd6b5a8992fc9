// SPDX-License-Identifier: MIT
// The edges of a multi-relational network: every distinct value of the relation column is a
// relation, numbered by first appearance, and keeps its edges in table order, so that the network
// can be written one section per relation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tabulink {

class RelationEdges {
 public:
  // The index (from 0) of the relation named `value`; a new value becomes the next relation.
  uint32_t Of(std::string_view value);

  // Appends an edge record (the two vertex numbers as the spool keeps them, and the text after
  // them) to relation `relation`.
  void Append(uint32_t relation, uint32_t from, uint32_t to, std::string_view further);

  size_t size() const { return names_.size(); }
  const std::string& name(uint32_t relation) const { return names_[relation]; }
  // The edges of all relations.
  int64_t edges() const { return edges_; }

  // Calls `visit(from, to, further)` for every edge of `relation`, in the order appended.
  template <class Visit>
  void ForEachEdge(uint32_t relation, Visit&& visit) const {
    for (const Edge& edge : relations_[relation]) {
      visit(edge.from, edge.to, std::string_view(text_.data() + edge.at, edge.size));
    }
  }

 private:
  struct Edge {
    uint32_t from;
    uint32_t to;
    size_t at;  // the further text in text_
    size_t size;
  };

  std::unordered_map<std::string, uint32_t> index_;
  std::vector<std::string> names_;
  std::vector<std::vector<Edge>> relations_;
  std::string text_;
  int64_t edges_ = 0;
};

}  // namespace tabulink
