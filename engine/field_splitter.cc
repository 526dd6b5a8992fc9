// SPDX-License-Identifier: MIT
#include "engine/field_splitter.h"

#include <algorithm>

#include "engine/byte_scan.h"

namespace tabulink {

// Cuts rows into views without copying text, and turns separator words and choices into separator
// bytes. SplitLine clamps the limit to 0..kMaxFields and picks its way by the separator's length:
// none, one byte in a single pass, or a repeated search in the rest of the row. Fields go into
// storage from Room and become readable through SetCount.
int64_t SplitLine(std::string_view row, std::string_view separator, Fields& fields,
                  int64_t max_fields) {
  const auto limit = static_cast<size_t>(std::clamp<int64_t>(max_fields, 0, Fields::kMaxFields));
  size_t count = 0;
  if (limit == 0 || row.empty()) {
    // No field.
  } else if (separator.empty()) {
    *fields.Room(1) = row;
    count = 1;
  } else if (separator.size() == 1) {
    // One pass: every separator ends a field; what follows the last one is a field unless empty.
    std::string_view* const out = fields.Room(std::min(limit, row.size() + 1));
    const char* const data = row.data();
    size_t start = 0;
    ForEachByte(data, row.size(), separator[0], [&](size_t at) {
      out[count++] = std::string_view(data + start, at - start);
      start = at + 1;
      return count < limit;
    });
    // "a,,b," gives "a", "" and "b": after the last separator, start equals the row's size.
    if (start < row.size() && count < limit) {
      out[count++] = std::string_view(data + start, row.size() - start);
    }
  } else {
    while (!row.empty() && count < limit) {
      const size_t at = row.find(separator);
      // Asked for in each round, because growing may move the storage.
      std::string_view* const out = fields.Room(count + 1);
      if (at == std::string_view::npos) {
        out[count++] = row;
        break;
      }
      out[count++] = row.substr(0, at);
      row.remove_prefix(at + separator.size());
    }
  }
  fields.SetCount(count);
  return static_cast<int64_t>(count);
}

// Bytes from 0x80 up are kept: compared as signed chars they would fall below the blank.
std::string_view Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

// The same word may be known in one form only: "blank" has no separator under kNamedOptions,
// "space" none under kNineParameters.
std::optional<std::string_view> SeparatorOfWord(std::string_view word, SeparatorForm form) {
  for (const SeparatorWord& known : kSeparatorWords) {
    if ((known.forms & form) != 0 && known.word == word) return known.separator;
  }
  return std::nullopt;
}

// "tab" itself gets its tab from the fallback, as its table entry lacks kNineParameters.
std::string_view SeparatorFromWord(std::string_view word) {
  return SeparatorOfWord(word, kNineParameters).value_or("\t");
}

std::string_view SeparatorFromChoice(SeparatorChoice choice, std::string_view other_text) {
  switch (choice) {
    case SeparatorChoice::kComma:
      return ",";
    case SeparatorChoice::kSemicolon:
      return ";";
    case SeparatorChoice::kBlank:
      return " ";
    case SeparatorChoice::kOther:
      // Text of blanks alone becomes an empty separator, with which SplitLine keeps the row whole.
      return Trim(other_text);
    case SeparatorChoice::kTab:
    case SeparatorChoice::kNone:
      break;
  }
  return "\t";
}

}  // namespace tabulink
