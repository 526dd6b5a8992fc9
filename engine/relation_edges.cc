// SPDX-License-Identifier: MIT
#include "engine/relation_edges.h"

namespace tabulink {

uint32_t RelationEdges::Of(std::string_view value) {
  const auto [at, added] = index_.try_emplace(std::string(value), names_.size());
  if (added) {
    names_.emplace_back(value);
    relations_.emplace_back();
  }
  return at->second;
}

void RelationEdges::Append(uint32_t relation, const EdgeRecord& edge) {
  relations_[relation].push_back(
      {edge.from, edge.to, edge.has_value, text_.size(), edge.value.size(), edge.info.size()});
  text_ += edge.value;
  text_ += edge.info;
  ++edges_;
}

}  // namespace tabulink
