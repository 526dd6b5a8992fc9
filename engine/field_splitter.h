// SPDX-License-Identifier: MIT
// The splitting of a row into fields, and the separator rules of the two front ends.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tabulink {

// The fields of one row: field k (from 1) of the last split. A field that the row lacks, and every
// number outside 1..count, reads as empty.
class Fields {
 public:
  static constexpr int64_t kMaxFields = 10000;

  std::string_view operator[](int64_t k) const {
    return k >= 1 && k <= count_ ? fields_[static_cast<size_t>(k - 1)] : std::string_view();
  }
  int64_t count() const { return count_; }

  // Room for `size` fields, written into place by a splitter that then calls SetCount. The storage
  // only grows, so that a split of a row like the last one allocates nothing.
  std::string_view* Room(size_t size) {
    if (fields_.size() < size) fields_.resize(std::max(size, fields_.size() * 2));
    return fields_.data();
  }
  void SetCount(size_t count) { count_ = static_cast<int64_t>(count); }

 private:
  std::vector<std::string_view> fields_;
  int64_t count_ = 0;
};

// Splits `row` at every occurrence of `separator` (exact bytes, searched from the left, never
// overlapping) into `fields`, and returns the field count. An empty separator never occurs. A
// single separator at the end adds no field. A row of more than `max_fields` fields delivers the
// first `max_fields` of them and the rest of the row is not looked at. The fields view `row`.
int64_t SplitLine(std::string_view row, std::string_view separator, Fields& fields,
                  int64_t max_fields = Fields::kMaxFields);

// Removes every character of code 32 or less from both ends.
std::string_view Trim(std::string_view text);

// True when `row` holds nothing but characters of code 32 or less.
inline bool IsBlank(std::string_view row) {
  if (!row.empty() && static_cast<unsigned char>(row.front()) > ' ') return false;
  return Trim(row).empty();
}

// The separators that have a name, and which command-line form knows each name.
enum SeparatorForm : unsigned { kNineParameters = 1, kNamedOptions = 2 };
struct SeparatorWord {
  std::string_view word;
  std::string_view separator;
  unsigned forms;  // SeparatorForm bits
};
inline constexpr SeparatorWord kSeparatorWords[] = {
    {"tab", "\t", kNamedOptions},
    {"comma", ",", kNineParameters | kNamedOptions},
    {"semicolon", ";", kNineParameters | kNamedOptions},
    {"blank", " ", kNineParameters},
    {"space", " ", kNamedOptions},
    {"pipe", "|", kNamedOptions},
    {"\\t", "\t", kNamedOptions},
};

// The separator that `word` names in `form`, or none.
std::optional<std::string_view> SeparatorOfWord(std::string_view word, SeparatorForm form);

// The separator of a nine-parameter word: "comma", "semicolon" and "blank" exactly; anything else
// a tab.
std::string_view SeparatorFromWord(std::string_view word);

// The items of the separator choice, in order.
enum class SeparatorChoice { kTab, kComma, kSemicolon, kBlank, kOther, kNone };

// The separator of the window's choice; for kOther the trimmed `other_text` (a view into it).
std::string_view SeparatorFromChoice(SeparatorChoice choice, std::string_view other_text);

}  // namespace tabulink
