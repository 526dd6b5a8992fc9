// SPDX-License-Identifier: MIT
#include "engine/label_clashes.h"

#include "engine/ascii_case.h"
#include "engine/messages.h"
#include "engine/run_error.h"

namespace tabulink {

std::string NameWithBlanks(std::string_view cell) {
  std::string name;
  for (size_t i = 0; i < cell.size(); ++i) {
    const char c = cell[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < cell.size() && cell[i + 1] == '\n') ++i;
      name += ' ';
    } else {
      name += c;
    }
  }
  return name;
}

void LabelClashes::Keep(int set, uint32_t number, std::string_view name, bool quoted,
                        int64_t line, bool in_table) {
  first_[set][number] = First{std::string(name), line, in_table};
  if (!quoted) return;
  std::vector<bool>& flags = quoted_[set];
  if (flags.size() <= number) flags.resize(std::max<size_t>(number + 1, flags.size() * 2));
  flags[number] = true;
}

void LabelClashes::Check(int set, uint32_t number, std::string_view name, int64_t line) const {
  const auto found = first_[set].find(number);
  // A vertex that a vertex table made has no first cell here.
  if (found == first_[set].end()) return;
  const std::string& first = found->second.name;
  if (fold_ ? EqualFoldedAscii(first, name) : first == name) return;
  throw BadRowError(line, messages::LabelClashText(first, found->second.line, name,
                                                   found->second.in_table ? table_[set] : ""));
}

}  // namespace tabulink
