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

void RelationEdges::Append(uint32_t relation, uint32_t from, uint32_t to,
                           std::string_view further) {
  relations_[relation].push_back({from, to, text_.size(), further.size()});
  text_ += further;
  ++edges_;
}

}  // namespace tabulink
