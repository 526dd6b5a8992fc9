// SPDX-License-Identifier: MIT
// Names that would be written as one label. A label cannot hold a double quote or a line break,
// so a name's double quotes are written as apostrophes and its line breaks as blanks, and the
// vertex dictionary numbers names as they are written: O"Brien and O'Brien, or "Ann<LF>Lee" and
// Ann Lee, would become one vertex. The watch keeps, for every vertex whose first cell sanitizing
// changed, that cell as the table spells it, and for every other vertex whose label holds an
// apostrophe or a blank the line of its first cell; it stops the run at the first cell that
// reaches a vertex with another spelling than the first's, where one of them was changed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tabulink {

class LabelClashes {
 public:
  // `fold`: names match regardless of the case of a to z, as the dictionaries match them.
  explicit LabelClashes(bool fold) : fold_(fold) {}

  // A cell of set `set` (0, or 1 for the second set of a 2-mode network) numbered `number`, at
  // `line`: `label` is the cell as its vertex's label writes it, `quoted` the cell as the table
  // spells it when sanitizing changed it, else null. `created`: the cell made the vertex. Throws
  // the BadRowError of a clash.
  void Cell(int set, uint32_t number, bool created, std::string_view label,
            const std::string* quoted, int64_t line) {
    if (created) {
      if (quoted != nullptr) {
        Keep(set, number, *quoted, true, line);
      } else if (Watched(label)) {
        std::vector<int64_t>& lines = plain_lines_[set];
        if (lines.size() <= number) lines.resize(std::max<size_t>(number + 1, lines.size() * 2));
        lines[number] = line;
      }
    } else if (quoted != nullptr || Quoted(set, number)) {
      Check(set, number, quoted != nullptr ? std::string_view(*quoted) : label, quoted != nullptr,
            line);
    }
  }

  // Whether a label may be written alike from a changed cell: it holds an apostrophe or a blank.
  static bool Watched(std::string_view label) {
    return label.find_first_of("' ") != std::string_view::npos;
  }

  // Vertex `number` of set `set` is the key of row `line` of the vertex table `table`: `label` and
  // `quoted` as for Cell. A clash with it names the table.
  void TableKey(int set, uint32_t number, std::string_view label, const std::string* quoted,
                int64_t line, const std::string& table) {
    table_[set] = table;
    if (quoted != nullptr || Watched(label)) {
      Keep(set, number, quoted != nullptr ? std::string_view(*quoted) : label, quoted != nullptr,
           line, true);
    }
  }

  // Whether a vertex's first name was changed by sanitizing, so that every cell reaching a vertex
  // must be told.
  bool any_quoted() const { return !quoted_[0].empty() || !quoted_[1].empty(); }

 private:
  struct First {
    std::string name;  // the first cell as the table spells it
    int64_t line = 0;
    bool in_table = false;  // a key of the set's vertex table
  };
  bool Quoted(int set, uint32_t number) const {
    const std::vector<bool>& quoted = quoted_[set];
    return number < quoted.size() && quoted[number];
  }
  void Keep(int set, uint32_t number, std::string_view name, bool quoted, int64_t line,
            bool in_table = false);
  // `changed`: `name` is a cell that sanitizing changed, so that a vertex first reached by a cell
  // it left alone (its label) is a clash.
  void Check(int set, uint32_t number, std::string_view name, bool changed, int64_t line) const;

  bool fold_;
  std::unordered_map<uint32_t, First> first_[2];
  // The vertices whose first name sanitizing changed, by number.
  std::vector<bool> quoted_[2];
  // The line of the first cell of each other vertex whose label Watched, by number (0: none).
  std::vector<int64_t> plain_lines_[2];
  std::string table_[2];  // the vertex tables' names
};

}  // namespace tabulink
