// SPDX-License-Identifier: MIT
#include "engine/label_clashes.h"

#include "engine/ascii_case.h"
#include "engine/messages.h"
#include "engine/row_rules.h"
#include "engine/run_error.h"

namespace tabulink {

void LabelClashes::Keep(int set, uint32_t number, std::string_view name, bool quoted,
                        int64_t line, bool in_table) {
  first_[set][number] = First{std::string(name), line, in_table};
  if (!quoted) return;
  std::vector<bool>& flags = quoted_[set];
  if (flags.size() <= number) flags.resize(std::max<size_t>(number + 1, flags.size() * 2));
  flags[number] = true;
}

void LabelClashes::Check(int set, uint32_t number, std::string_view name, bool changed,
                         int64_t line) const {
  const auto found = first_[set].find(number);
  if (found == first_[set].end()) {
    // A first cell that sanitizing left alone is spelt as the label; this one was changed.
    const std::vector<int64_t>& lines = plain_lines_[set];
    if (changed && number < lines.size() && lines[number] > 0) {
      std::string label(name);
      bool ignored = false;
      std::string scratch;
      label = std::string(Sanitize(label, scratch, ignored));
      throw BadRowError(line, messages::LabelClashText(label, lines[number], name));
    }
    // A vertex that a vertex table made has no first cell here.
    return;
  }
  const std::string& first = found->second.name;
  if (fold_ ? EqualFoldedAscii(first, name) : first == name) return;
  throw BadRowError(line, messages::LabelClashText(first, found->second.line, name,
                                                   found->second.in_table ? table_[set] : ""));
}

}  // namespace tabulink
