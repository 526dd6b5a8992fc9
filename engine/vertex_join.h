// SPDX-License-Identifier: MIT
// Numbering the names of one row at a time where vertex tables or relations are asked for: a set
// with a vertex table holds its rows' keys already (the dictionary was seeded), and a name it
// lacks is added, dropped or refused by the UnknownPolicy; a set without one numbers its names as
// the plain pass does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field_splitter.h"
#include "engine/network_parts.h"
#include "engine/numbering.h"
#include "engine/run_options.h"

namespace tabulink {

class VertexJoin {
 public:
  // `parts` holds the dictionaries, seeded by the vertex tables of the sets `options` has one
  // for; `observer` (none with vertex tables) hears of every new vertex as in the plain pass.
  VertexJoin(NetworkParts& parts, const RunOptions& options, VertexObserver* observer);

  // The numbers of a row's two names; false when the row is to be dropped (--unknown drop).
  // `first_new` and `second_new` say whether the name became a new vertex. `fields` and `line`
  // are the row's, for the observer and for the names that a vertex table lacks.
  bool Number(std::string_view first, std::string_view second, const Fields& fields, int64_t line,
              uint32_t& from, uint32_t& to, bool& first_new, bool& second_new);

  // After the last row: throws the error of the first name that a vertex table lacks under
  // --unknown error, and records in `parts` where each added vertex first appeared.
  void Finish();

 private:
  uint32_t NumberOne(int set, std::string_view name, int64_t line, bool& added);

  NetworkParts& parts_;
  const RunOptions& options_;
  VertexObserver* observer_;
  std::vector<std::string_view> values_;
  uint32_t keyed_[2] = {0, 0};  // the vertices of each set's table; 0 without one
  bool unknown_seen_ = false;
  std::string unknown_name_;
  int64_t unknown_line_ = 0;
  int unknown_set_ = 0;
};

}  // namespace tabulink
