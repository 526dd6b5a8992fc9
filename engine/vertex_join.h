// SPDX-License-Identifier: MIT
// Numbering the names of one row at a time where a name that a vertex table lacks drops its row
// (and, for the names that batched numbering adds, the policy's bookkeeping): a set with a vertex
// table holds its rows' keys already (the dictionary was seeded), and a name it lacks is added,
// dropped or refused by the UnknownPolicy; a set without one numbers its names as the plain pass
// does.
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

  // A vertex added to set `set` after its table's (`number` within the set), first met at
  // `line`: recorded in `parts`, and under --unknown error the first one kept for Finish.
  void Added(int set, uint32_t number, int64_t line);

  // After the last row: throws the error of the first name that a vertex table lacks under
  // --unknown error.
  void Finish();

 private:
  uint32_t NumberOne(int set, std::string_view name, int64_t line, bool& added);

  NetworkParts& parts_;
  const RunOptions& options_;
  VertexObserver* observer_;
  std::vector<std::string_view> values_;
  uint32_t keyed_[2] = {0, 0};  // the vertices of each set's table; 0 without one
  bool unknown_seen_ = false;
  uint32_t unknown_number_ = 0;
  int64_t unknown_line_ = 0;
  int unknown_set_ = 0;
};

// The vertices that batched numbering adds beyond the vertex tables' (under --unknown error or
// add), told to a VertexJoin; the pass needs no lookup a row of its own then.
class AddedVertices final : public VertexObserver {
 public:
  explicit AddedVertices(VertexJoin& join) : join_(join) {}
  const std::vector<int64_t>& Columns() const override { return no_columns_; }
  void NewVertex(bool second_set, uint32_t number, bool, const std::string_view*,
                 int64_t line) override {
    join_.Added(second_set ? 1 : 0, number, line);
  }

 private:
  VertexJoin& join_;
  std::vector<int64_t> no_columns_;
};

}  // namespace tabulink
