// SPDX-License-Identifier: MIT
#include "engine/relation_edges.h"

#include "engine/ascii_case.h"

namespace tabulink {

uint32_t RelationEdges::Of(std::string_view value) {
  key_.assign(value);
  if (fold_) {
    for (char& c : key_) c = FoldAscii(c);
  }
  if (const auto at = index_.find(key_); at != index_.end()) return at->second;
  const auto relation = static_cast<uint32_t>(names_.size());
  index_.emplace(key_, relation);
  names_.emplace_back(value);
  relations_.emplace_back();
  return relation;
}

void RelationEdges::Append(uint32_t relation, const EdgeRecord& edge) {
  relations_[relation].push_back(
      {edge.from, edge.to, edge.has_value, text_.size(), edge.value.size(), edge.info.size()});
  text_ += edge.value;
  text_ += edge.info;
  ++edges_;
}

}  // namespace tabulink
