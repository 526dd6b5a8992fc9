// SPDX-License-Identifier: MIT
// Letter case of the letters a to z only, as names are compared: other bytes, UTF-8 included, are
// compared as they are. (The vertex dictionary folds eight bytes at a time by the same rule.)
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace tabulink {

inline char FoldAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string FoldedAscii(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = FoldAscii(c);
  return folded;
}

inline bool EqualFoldedAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldAscii(x) == FoldAscii(y);
         });
}

inline bool EndsWithFoldedAscii(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && EqualFoldedAscii(text.substr(text.size() - end.size()), end);
}

}  // namespace tabulink
