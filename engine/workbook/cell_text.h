// SPDX-License-Identifier: MIT
// Cells of a workbook as the text a user sees, by fixed rules that do not depend on the locale:
// numbers as the shortest text that reads back to the same double, dates and times as ISO 8601.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tabulink {

// The shortest text that reads back to `value`: plain digits from 1e-7 up to below 1e21 (0.1,
// 57, 1234567), else with an exponent (1e-8, 1.5e+21); -0 is "0". Not finite: nullopt.
std::optional<std::string> NumberText(double value);

// True when `text` is a whole number as NumberText writes it ("0", "57", "-3", at most 15 digits):
// then the text is its own shortest form, and needs no reading.
inline bool IsNumberText(std::string_view text) {
  size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
  const size_t digits = text.size() - at;
  if (digits == 0 || digits > 15) return false;
  if (text[at] == '0') return text.size() == 1;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
  }
  return true;
}

// A number as a spreadsheet's file writes it ("43538", "1.0000000000000001E-2", "-3"); blanks
// around it are allowed. nullopt when it is none.
std::optional<double> ParseStoredNumber(std::string_view text);

// What a number format shows of a number.
enum class DateKind {
  kNone,      // the number itself
  kDate,      // 2019-03-14
  kTime,      // 08:30:00, the time of day
  kDateTime,  // 2019-03-14T08:30:00
  kDuration,  // 36:00:00, hours counted past 24 ([h]:mm)
};

// Of a format code ("yyyy-mm-dd", "[$-409]h:mm AM/PM", "0.00%"): its first section's date and
// time parts, outside quoted text, escapes and brackets other than [h], [m] and [s].
DateKind DateKindOfFormat(std::string_view code);
// Of the formats that spreadsheet files refer to by number without spelling them out.
DateKind DateKindOfBuiltInFormat(int id);

// A serial date number (days since the epoch of the 1900 or 1904 system, the fraction the time
// of day) as ISO 8601 text of that kind, rounded to the second. In the 1900 system day 60 is
// 1900-02-29, as the spreadsheet programs count it. nullopt outside years 0 to 9999 (or below 0
// for a time), where the number is shown instead.
std::optional<std::string> SerialDateText(double serial, DateKind kind, bool date1904);

// An OpenDocument date value ("2019-03-14", "2019-03-14T08:30:00.5") rounded to the second, or a
// time value ("PT08H30M00S", "PT36H") as HH:MM:SS. nullopt when it is not one.
std::optional<std::string> IsoDateText(std::string_view value);
std::optional<std::string> IsoDurationText(std::string_view value);

}  // namespace tabulink
