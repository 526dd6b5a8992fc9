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

#include "engine/edge_record.h"

namespace tabulink {

class RelationEdges {
 public:
  // Values match as names do: with `fold`, regardless of the case of the letters a to z.
  explicit RelationEdges(bool fold) : fold_(fold) {}

  // The index (from 0) of the relation named `value`; a new value becomes the next relation, named
  // by this spelling.
  uint32_t Of(std::string_view value);

  // Appends a copy of an edge record (the two vertex numbers as the spool keeps them) to relation
  // `relation`.
  void Append(uint32_t relation, const EdgeRecord& edge);

  size_t size() const { return names_.size(); }
  const std::string& name(uint32_t relation) const { return names_[relation]; }
  // The edges of all relations.
  int64_t edges() const { return edges_; }

  // Calls `visit(record)` for every edge of `relation`, in the order appended; the record's texts
  // last until the call returns.
  template <class Visit>
  void ForEachEdge(uint32_t relation, Visit&& visit) const {
    for (const Edge& edge : relations_[relation]) {
      EdgeRecord record;
      record.from = edge.from;
      record.to = edge.to;
      record.has_value = edge.has_value;
      record.value = std::string_view(text_.data() + edge.at, edge.value_size);
      record.info = std::string_view(text_.data() + edge.at + edge.value_size, edge.info_size);
      visit(record);
    }
  }

 private:
  struct Edge {
    uint32_t from;
    uint32_t to;
    bool has_value;
    size_t at;  // the value and then the information in text_
    size_t value_size;
    size_t info_size;
  };

  bool fold_;
  std::string key_;  // the value looked up, folded
  std::unordered_map<std::string, uint32_t> index_;
  std::vector<std::string> names_;
  std::vector<std::vector<Edge>> relations_;
  std::string text_;
  int64_t edges_ = 0;
};

}  // namespace tabulink
