// SPDX-License-Identifier: MIT
#include "engine/vertex_join.h"

#include "engine/messages.h"
#include "engine/run_error.h"

namespace tabulink {

// Numbers a row's two names against dictionaries that vertex tables may have seeded, and keeps
// account of the names those tables lack. The sizes stored in keyed_ stand for the tables'
// vertices, so seeding must be done before construction and edge names added only after it. Number
// takes one row at a time and reaches Added through NumberOne, while AddedVertices calls Added
// directly; Finish then turns the first lacking name into an error.
VertexJoin::VertexJoin(NetworkParts& parts, const RunOptions& options, VertexObserver* observer)
    : parts_(parts), options_(options), observer_(observer) {
  if (options.vertices.active[0]) keyed_[0] = parts.first.size();
  if (options.vertices.active[1] && parts.two_mode) keyed_[1] = parts.second->size();
  if (observer_ != nullptr) values_.resize(observer_->Columns().size());
}

uint32_t VertexJoin::NumberOne(int set, std::string_view name, int64_t line, bool& added) {
  VertexDictionary& dictionary = set == 0 ? parts_.first : *parts_.second;
  const bool keyed = options_.vertices.active[set];
  if (keyed) {
    const uint32_t number = dictionary.Find(name);
    added = false;
    if (number != 0) return number;
  }
  const uint32_t before = dictionary.size();
  const uint32_t number = dictionary.FindOrAdd(name);
  // Numbers run on from 1 without gaps, so one above the old size is a new vertex, and a name
  // already held gets one at or below it.
  added = number > before;
  if (added) Added(set, number, line);
  return number;
}

void VertexJoin::Added(int set, uint32_t number, int64_t line) {
  if (!options_.vertices.any()) return;
  parts_.added_lines[set].push_back(line);
  if (options_.vertices.active[set] && options_.vertices.unknown == UnknownPolicy::kError &&
      !unknown_seen_) {
    unknown_seen_ = true;
    unknown_number_ = number;
    unknown_line_ = line;
    unknown_set_ = set;
  }
}

bool VertexJoin::Number(std::string_view first, std::string_view second, const Fields& fields,
                        int64_t line, uint32_t& from, uint32_t& to, bool& first_new,
                        bool& second_new) {
  const int second_set = parts_.two_mode ? 1 : 0;
  // Both names are looked up before either is numbered, so a dropped row leaves no vertex behind
  // from its other name.
  if (options_.vertices.unknown == UnknownPolicy::kDrop) {
    const auto lacks = [&](int set, std::string_view name) {
      const VertexDictionary& dictionary = set == 0 ? parts_.first : *parts_.second;
      return options_.vertices.active[set] && dictionary.Find(name) == 0;
    };
    if (lacks(0, first) || lacks(second_set, second)) return false;
  }
  from = NumberOne(0, first, line, first_new);
  if (first_new && observer_ != nullptr) {
    for (size_t i = 0; i < values_.size(); ++i) values_[i] = fields[observer_->Columns()[i]];
    observer_->NewVertex(false, from, false, values_.data(), line);
  }
  to = NumberOne(second_set, second, line, second_new);
  if (second_new && observer_ != nullptr) {
    for (size_t i = 0; i < values_.size(); ++i) values_[i] = fields[observer_->Columns()[i]];
    observer_->NewVertex(second_set == 1, to, true, values_.data(), line);
  }
  return true;
}

void VertexJoin::Finish() {
  if (!unknown_seen_) return;
  int64_t lacking = 0;
  for (int set = 0; set < 2; ++set) {
    if (!options_.vertices.active[set] || (set == 1 && !parts_.two_mode)) continue;
    const VertexDictionary& dictionary = set == 0 ? parts_.first : *parts_.second;
    // With 3 keys and 5 vertices at the end, the set lacks 2 names; the message names one and is
    // given 1 as the number of others.
    lacking += dictionary.size() - keyed_[set];
  }
  const VertexDictionary& dictionary = unknown_set_ == 0 ? parts_.first : *parts_.second;
  std::string name;
  dictionary.ForEachVertex([&](uint32_t number, std::string_view label) {
    if (number == unknown_number_) name = label;
  });
  throw BadRowError(unknown_line_, messages::UnknownNameText(
                                       name, options_.vertices.tables[unknown_set_].name,
                                       lacking - 1));
}

}  // namespace tabulink
