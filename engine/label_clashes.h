// SPDX-License-Identifier: MIT
// Names that would be written as one label. A label cannot hold a double quote, so a name's
// double quotes are written as apostrophes, and the vertex dictionary numbers names as they are
// written: O"Brien and O'Brien would become one vertex. The watch keeps, for every vertex whose
// label holds an apostrophe, how its first name spelt it, and stops the run at the first cell
// that reaches such a vertex with a quote where the first had an apostrophe, or the other way
// round. Line breaks in names are blanks, as in the labels: "Ann<LF>Lee" is the name Ann Lee.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tabulink {

// The name of a cell as the table spells it, but for its line breaks, which become blanks as in
// its label: what tells two names that sanitizing writes alike apart.
std::string NameWithBlanks(std::string_view cell);

class LabelClashes {
 public:
  // `fold`: names match regardless of the case of a to z, as the dictionaries match them.
  explicit LabelClashes(bool fold) : fold_(fold) {}

  // A cell of set `set` (0, or 1 for the second set of a 2-mode network) numbered `number`, at
  // `line`: `label` is the cell as its vertex's label writes it, `quoted` the cell as
  // NameWithBlanks gives it when it holds a double quote, else null. `created`: the cell made the
  // vertex. Throws the BadRowError of a clash.
  void Cell(int set, uint32_t number, bool created, std::string_view label,
            const std::string* quoted, int64_t line) {
    if (created) {
      if (quoted != nullptr || label.find('\'') != std::string_view::npos) {
        Keep(set, number, quoted != nullptr ? std::string_view(*quoted) : label, quoted != nullptr,
             line);
      }
    } else if (quoted != nullptr || Quoted(set, number)) {
      Check(set, number, quoted != nullptr ? std::string_view(*quoted) : label, line);
    }
  }

  // Vertex `number` of set `set` is the key of row `line` of the vertex table `table`: `label` and
  // `quoted` as for Cell. A clash with it names the table.
  void TableKey(int set, uint32_t number, std::string_view label, const std::string* quoted,
                int64_t line, const std::string& table) {
    table_[set] = table;
    if (quoted != nullptr || label.find('\'') != std::string_view::npos) {
      Keep(set, number, quoted != nullptr ? std::string_view(*quoted) : label, quoted != nullptr,
           line, true);
    }
  }

  // Whether a vertex's first name held a double quote, so that every cell reaching a vertex must
  // be told.
  bool any_quoted() const { return !quoted_[0].empty() || !quoted_[1].empty(); }

 private:
  struct First {
    std::string name;  // NameWithBlanks of the first cell
    int64_t line = 0;
    bool in_table = false;  // a key of the set's vertex table
  };
  bool Quoted(int set, uint32_t number) const {
    const std::vector<bool>& quoted = quoted_[set];
    return number < quoted.size() && quoted[number];
  }
  void Keep(int set, uint32_t number, std::string_view name, bool quoted, int64_t line,
            bool in_table = false);
  void Check(int set, uint32_t number, std::string_view name, int64_t line) const;

  bool fold_;
  std::unordered_map<uint32_t, First> first_[2];
  // The vertices whose first name held a double quote, by number.
  std::vector<bool> quoted_[2];
  std::string table_[2];  // the vertex tables' names
};

}  // namespace tabulink
