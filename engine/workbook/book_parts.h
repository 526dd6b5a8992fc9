// SPDX-License-Identifier: MIT
// What the two workbook formats share inside this folder: their openers and the helpers for
// their parts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/workbook/workbook.h"
#include "engine/workbook/xml_reader.h"
#include "engine/workbook/zip_archive.h"

namespace tabulink {

// The largest part that is read whole (the workbook's list of sheets, its styles, its
// relationships, an OpenDocument mimetype and manifest).
inline constexpr size_t kLargestSmallPart = size_t{64} << 20;

std::unique_ptr<Workbook> OpenXlsx(std::unique_ptr<ZipArchive> archive, SheetLimits limits);
std::unique_ptr<Workbook> OpenOds(std::unique_ptr<ZipArchive> archive, SheetLimits limits);

// A part of the archive that must be there.
const ZipEntry& RequirePart(const ZipArchive& archive, std::string_view name);

// The sheet that `choice` names among `names`: the one of that name, else the only one whose name
// differs from it in the letter case of A to Z alone; npos when there is none or several.
size_t SheetNamed(const std::vector<std::string>& names, std::string_view choice);

// True when `choice` is a sheet number from 1 (digits only); `number` receives it.
bool SheetNumber(std::string_view choice, size_t& number);

// A column's letters in a cell reference: 1 is "A", 27 "AA".
std::string ColumnLetters(size_t column);

// Appends the UTF-8 of code point `c` (below 0x110000, no surrogate).
void AppendUtf8(uint32_t c, std::string& out);

}  // namespace tabulink
