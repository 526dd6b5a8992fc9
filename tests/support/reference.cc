// SPDX-License-Identifier: MIT
#include "tests/support/reference.h"

namespace tabulink::reference {

// Turns raw table bytes into rows, fields, numbers and folded names by walking and copying strings
// one step at a time. The functions keep no state and none calls another, so a caller can chain
// them, for instance Rows, then RemoveQuotes on a row, then Split, then Trim or ParseInteger on a
// field. Bad numbers come back as an empty optional.
std::vector<std::string> Rows(std::string_view data) {
  std::vector<std::string> rows;
  size_t i = 0;
  while (i < data.size() && data[i] != 26) {
    std::string row;
    bool cut = false;  // a byte 26 ended the row's text
    for (; i < data.size(); ++i) {
      const char c = data[i];
      if (c == '\n') break;
      if (c == 26) {
        // A second byte 26 in the same row ends the data at once: "a", 26, 26, LF, "b" gives just
        // "a", while "a", 26, "b", LF, "c" gives "a" and "c".
        if (cut) {
          rows.push_back(row);
          return rows;
        }
        cut = true;
      } else if (c != '\r' && !cut) {
        row += c;
      }
    }
    rows.push_back(row);
    if (i < data.size()) ++i;  // the LF
  }
  return rows;
}

std::string Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string RemoveQuotes(std::string_view row) {
  std::string out;
  for (char c : row) {
    if (c != '"') out += c;
  }
  std::string result;
  for (char c : out) {
    if (c != '\'') result += c;
  }
  return result;
}

std::vector<std::string> Split(std::string_view row, std::string_view separator,
                               size_t max_fields) {
  std::vector<std::string> fields;
  std::string rest(row);
  // The loop stops on an empty rest, so a separator at the end adds no field: "a;" gives one
  // field, ";a" gives "" and "a". What follows the last allowed field is dropped.
  while (!rest.empty() && fields.size() < max_fields) {
    // find() would report an empty separator at 0 and nothing would ever be erased, so it counts
    // as not found and the whole row is one field.
    const size_t at = separator.empty() ? std::string::npos : rest.find(separator);
    if (at == std::string::npos) {
      fields.push_back(rest);
      rest.clear();
    } else {
      fields.push_back(rest.substr(0, at));
      rest.erase(0, at + separator.size());
    }
  }
  return fields;
}

std::optional<int32_t> ParseInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::string_view rest = text.substr(i);
  bool hex = false;
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    hex = true;
    rest.remove_prefix(2);
  } else if (rest.starts_with("$") || rest.starts_with("x") || rest.starts_with("X")) {
    hex = true;
    rest.remove_prefix(1);
  }
  if (rest.empty()) return std::nullopt;
  const std::string digits = hex ? "0123456789abcdefABCDEF" : "0123456789";
  if (rest.find_first_not_of(digits) != std::string_view::npos) return std::nullopt;
  while (rest.size() > 1 && rest[0] == '0') rest.remove_prefix(1);
  if (hex) {
    if (rest.size() > 8) return std::nullopt;
    const auto pattern = static_cast<uint32_t>(std::stoul(std::string(rest), nullptr, 16));
    // Negating in unsigned arithmetic wraps instead of overflowing: $FFFFFFFF gives -1, and
    // -$80000000 stays INT32_MIN.
    return static_cast<int32_t>(negative ? 0u - pattern : pattern);
  }
  // Leading zeros are gone by now, so a longer number cannot fit, and stoll gets no input that
  // would make it throw.
  if (rest.size() > 10) return std::nullopt;
  long long value = std::stoll(std::string(rest));
  if (negative) value = -value;
  // Tested after the sign is applied, so that -2147483648 passes and 2147483648 does not.
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::string Fold(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

}  // namespace tabulink::reference
