// SPDX-License-Identifier: MIT
// Plain, slow restatements of the engine's byte rules, written for clarity rather than speed. The
// differential test and the fuzz targets compare the engine with them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabulink::reference {

// The rows of a whole input: LF ends a row, CRs are dropped, byte 26 ends the data (inside a row it
// ends the row and the rest of its line is skipped); a final LF adds no empty row.
std::vector<std::string> Rows(std::string_view data);

std::string Trim(std::string_view text);
std::string RemoveQuotes(std::string_view row);

// At most `max_fields` fields, cut at each occurrence of `separator` from the left.
std::vector<std::string> Split(std::string_view row, std::string_view separator,
                               size_t max_fields = 10000);

// The numeric parameter rule.
std::optional<int32_t> ParseInteger(std::string_view text);

// a to z folded to A to Z, every other byte as it is.
std::string Fold(std::string_view name);

}  // namespace tabulink::reference
