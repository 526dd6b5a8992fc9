// SPDX-License-Identifier: MIT
#include "engine/workbook/cell_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/float_text.h"

namespace tabulink {
namespace {

// Turns stored cell values into fixed text and keeps no state between calls. For a serial number,
// a format code or built-in id first gives a DateKind; SerialDateText then rounds to whole
// seconds, splits off the day and goes through DateTimeText to the calendar functions. The ISO
// readers walk their text with a cursor `at` that Digits and FractionRoundsUp move on, and share
// the same writers. Input that doesn't fit comes back as nullopt rather than as a guess.
constexpr int64_t kSecondsPerDay = 86400;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `word` must be in lower case already, as only `text` is folded. `at` must not lie past the end
// of `text`, or the unsigned subtraction wraps.
bool StartsWithFolded(std::string_view text, size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

// Days since 1970-01-01 to a civil date (the proleptic Gregorian calendar).
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
  // Counts from 0000-03-01 instead, so that a leap day is the last day of its year. Day 0 becomes
  // 719468: era 4, year 369 of it, day 306 of that year, which is 1970-01-01.
  days += 719468;
  // Rounds down for days before the epoch too, so that the day within the 400-year era (146097
  // days) is never negative.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const unsigned day_of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Months are counted from March, where each run of five has 153 days; 0 is March and 10 is
  // January, which belongs to the next civil year.
  const unsigned shifted = (5 * day_of_year + 2) / 153;
  day = day_of_year - (153 * shifted + 2) / 5 + 1;
  month = shifted < 10 ? shifted + 3 : shifted - 9;
  year = static_cast<int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
}

// A civil date to days since 1970-01-01.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  // The inverse of CivilFromDays: January and February count as months 10 and 11 of the year
  // before.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<int64_t>(day_of_era) - 719468;
}

std::string DateText(int64_t year, unsigned month, unsigned day) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(year), month, day);
  return text;
}

// Two digits are the least, not the most: 36 hours give 36:00:00 and 100 hours 100:00:00, as
// durations need.
std::string TimeText(int64_t hours, int64_t minutes, int64_t seconds) {
  char text[80];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(hours),
                static_cast<long long>(minutes), static_cast<long long>(seconds));
  return text;
}

std::optional<std::string> DateTimeText(int64_t days_since_1970, int64_t seconds, DateKind kind) {
  int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(days_since_1970, year, month, day);
  // Four digits can't hold other years; serial numbers and a carry past the end of 9999 do get
  // here.
  if (year < 0 || year > 9999) return std::nullopt;
  std::string text = DateText(year, month, day);
  // `seconds` is the time within the day, 0 to 86399; a plain date drops it.
  if (kind == DateKind::kDateTime) {
    text += 'T';
    text += TimeText(seconds / 3600, seconds / 60 % 60, seconds % 60);
  }
  return text;
}

// Digits at `at` (at least one); returns their value and moves `at` past them.
std::optional<int64_t> Digits(std::string_view text, size_t& at, size_t most = 18) {
  const size_t start = at;
  int64_t value = 0;
  // Stops after `most` digits and leaves the rest for the caller's next check to refuse. The
  // default of 18 digits can't overflow an int64_t.
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < most) {
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  if (at == start) return std::nullopt;
  return value;
}

// A fraction of a second after a '.' at `at`: whether it rounds up to the next second.
bool FractionRoundsUp(std::string_view text, size_t& at) {
  if (at >= text.size() || text[at] != '.') return false;
  ++at;
  const size_t start = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  // The first digit decides alone: .5 rounds up, .49 does not.
  return at > start && text[start] >= '5';
}

}  // namespace

std::optional<std::string> NumberText(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // Catches -0 as well, which compares equal to 0 and so loses its sign.
  if (value == 0) return std::string("0");
  // Whole numbers below 2^53 are their digits.
  if (std::fabs(value) < 9007199254740992.0 && value == std::trunc(value)) {
    // The bound keeps the cast within int64_t. Only values with a fraction and numbers from 2^53
    // on reach the digit work below.
    return std::to_string(static_cast<int64_t>(value));
  }
  // The shortest digits that read back (WriteDouble gives them in fixed or exponent notation),
  // and where the decimal point goes: value = 0.DIGITS * 10^point.
  const std::string shortest = WriteDouble(value);
  std::string digits;
  int point = 0;
  bool seen_point = false;
  size_t at = 0;
  for (; at < shortest.size() && shortest[at] != 'e'; ++at) {
    const char c = shortest[at];
    if (c == '.') {
      seen_point = true;
    } else if (c >= '0' && c <= '9') {
      // Leading zeros are no digits of the number, but those after the point move it: 0.00125
      // gives the digits 125 and point -2.
      if (digits.empty() && c == '0') {
        if (seen_point) --point;
        continue;
      }
      digits += c;
      if (!seen_point) ++point;
    }
  }
  // An exponent shifts the point: 1.25e-05 has point 1 after its digits, then -4, that is 0.125 *
  // 10^-4.
  if (at < shortest.size()) point += std::stoi(shortest.substr(at + 1));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Fixed notation spells a large number's exact digits; the fewest that still read back, the
  // exact ones rounded, are wanted.
  for (size_t precision = 1; precision < digits.size() && digits.size() > 17; ++precision) {
    std::string rounded = digits.substr(0, precision);
    int rounded_point = point;
    if (digits[precision] >= '5') {
      size_t k = precision;
      while (k > 0 && rounded[k - 1] == '9') rounded[--k] = '0';
      if (k == 0) {
        // All the digits were nines: 99 followed by a 7 became 00, and is now 10 with the point
        // one place further right.
        rounded.insert(rounded.begin(), '1');
        rounded.pop_back();
        ++rounded_point;
      } else {
        ++rounded[k - 1];
      }
    }
    std::string text = "0." + rounded + "e" + std::to_string(rounded_point);
    double back = 0;
    // The digits carry no sign, so the comparison is with the absolute value; the sign is put back
    // when writing.
    if (ReadDouble(text, back) && back == std::fabs(value)) {
      digits = rounded;
      point = rounded_point;
      while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
      break;
    }
  }
  const int exponent = point - 1;  // of the first digit
  std::string written = value < 0 ? "-" : "";
  // 1e-7 (exponent -7) is still written as 0.0000001, while 1e21 takes the exponent form 1e+21.
  if (exponent < -7 || exponent >= 21) {
    written += digits[0];
    if (digits.size() > 1) {
      written += '.';
      written.append(digits, 1);
    }
    written += exponent < 0 ? "e-" : "e+";
    written += std::to_string(exponent < 0 ? -exponent : exponent);
    return written;
  }
  if (point <= 0) {
    written += "0.";
    // With point -2 the digits 125 get two zeros: 0.00125.
    written.append(static_cast<size_t>(-point), '0');
    written += digits;
    return written;
  }
  const auto whole = static_cast<size_t>(point);
  if (digits.size() <= whole) {
    written += digits;
    // Zeros fill up to the point: 1e20 is the digit 1 with point 21, so 20 zeros follow.
    written.append(whole - digits.size(), '0');
  } else {
    written.append(digits, 0, whole);
    written += '.';
    written.append(digits, whole);
  }
  return written;
}

// Control characters are trimmed along with spaces. The bytes are compared as unsigned, so that
// those of UTF-8 text above 0x7F are not taken for blanks.
std::optional<double> ParseStoredNumber(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  double value = 0;
  if (!ReadDouble(text, value)) return std::nullopt;
  return value;
}

// Scans the code once, noting date and time letters. An 'm' is minutes after an 'h' or before an
// 's', else a month: "h:mm" and "mm:ss" are times, "yyyy-mm-dd" is a date.
DateKind DateKindOfFormat(std::string_view code) {
  bool date = false;
  bool time = false;
  bool elapsed = false;
  // For telling minutes from months: the last date or time letter, and whether an 'm' waits for
  // the next one.
  char last = 0;
  bool month_pending = false;
  // Decides a waiting 'm' once the next date or time letter is known; does nothing when none
  // waits.
  const auto settle_month = [&](bool minutes) {
    if (!month_pending) return;
    (minutes ? time : date) = true;
    month_pending = false;
  };
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    // Only the first section counts; later ones, split off by ';', are not read.
    if (c == ';') break;
    if (c == '"') {
      const size_t close = code.find('"', i + 1);
      if (close == std::string_view::npos) break;
      i = close;
      continue;
    }
    // The character after one of these is literal or filler, so a 'd' or 'h' there must not count
    // as a date part.
    if (c == '\\' || c == '_' || c == '*') {
      ++i;
      continue;
    }
    if (c == '[') {
      const size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) break;
      const std::string_view inside = code.substr(i + 1, close - i - 1);
      const char first = inside.empty() ? 0 : Lower(inside[0]);
      const bool same =
          !inside.empty() &&
          std::all_of(inside.begin(), inside.end(), [first](char d) { return Lower(d) == first; });
      // Only a bracket of one repeated letter, [h] or [mm], counts elapsed time; [Red] or [$-409]
      // is skipped. Setting `last` makes the mm of "[h]:mm" minutes.
      if (same && (first == 'h' || first == 'm' || first == 's')) {
        time = true;
        elapsed = true;
        last = first;
      }
      i = close;
      continue;
    }
    if (StartsWithFolded(code, i, "general")) return DateKind::kNone;
    // Must come before the letter tests, which would take its 'm' for a month or minutes. The
    // loop's own ++i skips the fifth character.
    if (StartsWithFolded(code, i, "am/pm")) {
      time = true;
      i += 4;
      continue;
    }
    if (StartsWithFolded(code, i, "a/p")) {
      time = true;
      i += 2;
      continue;
    }
    const char letter = Lower(c);
    if (letter == 'y' || letter == 'd') {
      settle_month(false);
      date = true;
      last = letter;
    } else if (letter == 'h') {
      settle_month(false);
      time = true;
      last = letter;
    } else if (letter == 's') {
      settle_month(true);
      time = true;
      last = letter;
    } else if (letter == 'm') {
      if (last == 'h') {
        time = true;
      } else if (!month_pending) {
        month_pending = true;
      }
      while (i + 1 < code.size() && Lower(code[i + 1]) == 'm') ++i;
      // After an 'h', `last` stays 'h'.
      if (last != 'h') last = 'm';
    }
  }
  // An 'm' that no 's' followed is a month, so "mmm" alone is a date.
  settle_month(false);
  if (date && time) return DateKind::kDateTime;
  if (date) return DateKind::kDate;
  if (time) return elapsed ? DateKind::kDuration : DateKind::kTime;
  return DateKind::kNone;
}

// These ids come without a code to scan, so their kinds are listed here; any other id, negative
// ones included, shows the plain number.
DateKind DateKindOfBuiltInFormat(int id) {
  if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 58)) {
    return DateKind::kDate;
  }
  if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || id == 45 || id == 47) {
    return DateKind::kTime;
  }
  if (id == 22) return DateKind::kDateTime;
  if (id == 46) return DateKind::kDuration;
  return DateKind::kNone;
}

std::optional<std::string> SerialDateText(double serial, DateKind kind, bool date1904) {
  // The bound also keeps the count of seconds far inside int64_t.
  if (!std::isfinite(serial) || std::fabs(serial) > 1e7) return std::nullopt;
  // Rounding comes before the split into day and time, so that it can carry: 0.999999 is 86400
  // seconds, which is day 1 at 00:00:00 and not 24:00:00.
  const auto total = static_cast<int64_t>(std::llround(serial * kSecondsPerDay));
  if (kind == DateKind::kDuration) {
    if (total < 0) return std::nullopt;
    return TimeText(total / 3600, total / 60 % 60, total % 60);
  }
  const int64_t day =
      total >= 0 ? total / kSecondsPerDay : -((-total + kSecondsPerDay - 1) / kSecondsPerDay);
  // `day` was rounded down, so this lies in 0 to 86399 even for a negative serial.
  const int64_t seconds = total - day * kSecondsPerDay;
  if (kind == DateKind::kTime) {
    return TimeText(seconds / 3600, seconds / 60 % 60, seconds % 60);
  }
  if (date1904) {
    if (day < 0) return std::nullopt;
    return DateTimeText(DaysFromCivil(1904, 1, 1) + day, seconds, kind);
  }
  if (day < 0) return std::nullopt;
  // Written by hand, since the calendar functions know no such day and would give the 1st of
  // March.
  if (day == 60) {
    std::string text = "1900-02-29";
    if (kind == DateKind::kDateTime) {
      text += 'T';
      text += TimeText(seconds / 3600, seconds / 60 % 60, seconds % 60);
    }
    return text;
  }
  // Day 1 is 1900-01-01; from day 61 on, the count has passed the 29th of February 1900 that the
  // system counts and the calendar has not.
  const int64_t epoch = day < 60 ? DaysFromCivil(1899, 12, 31) : DaysFromCivil(1899, 12, 30);
  // Day 59 gives 1900-02-28 and day 61 gives 1900-03-01; 43538 gives 2019-03-14.
  return DateTimeText(epoch + day, seconds, kind);
}

std::optional<std::string> IsoDateText(std::string_view value) {
  size_t at = 0;
  const auto year = Digits(value, at, 4);
  // Comparing `at` with the fixed column demands all four digits of the year; month and day are
  // held to two in the same way.
  if (!year || at != 4 || at >= value.size() || value[at++] != '-') return std::nullopt;
  const auto month = Digits(value, at, 2);
  if (!month || at != 7 || at >= value.size() || value[at++] != '-') return std::nullopt;
  const auto day = Digits(value, at, 2);
  if (!day || at != 10 || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  const std::string date =
      DateText(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
  if (at == value.size()) return date;
  if (value[at++] != 'T') return std::nullopt;
  const auto hours = Digits(value, at, 2);
  if (!hours || at >= value.size() || value[at++] != ':') return std::nullopt;
  const auto minutes = Digits(value, at, 2);
  if (!minutes || at >= value.size() || value[at++] != ':') return std::nullopt;
  const auto seconds = Digits(value, at, 2);
  if (!seconds || *hours > 23 || *minutes > 59 || *seconds > 59) return std::nullopt;
  const bool up = FractionRoundsUp(value, at);
  // Nothing may follow the seconds, so a value with a time zone is refused.
  if (at != value.size()) return std::nullopt;
  // Half a second can carry through to the date: 2019-12-31T23:59:59.5 becomes
  // 2020-01-01T00:00:00.
  int64_t total = *hours * 3600 + *minutes * 60 + *seconds + (up ? 1 : 0);
  const int64_t days =
      DaysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)) +
      total / kSecondsPerDay;
  total %= kSecondsPerDay;
  return DateTimeText(days, total, DateKind::kDateTime);
}

std::optional<std::string> IsoDurationText(std::string_view value) {
  size_t at = 0;
  bool negative = false;
  if (at < value.size() && value[at] == '-') {
    negative = true;
    ++at;
  }
  if (value.substr(at, 2) != "PT") {
    // A duration of days as well: "P1DT02H00M00S".
    if (at >= value.size() || value[at] != 'P') return std::nullopt;
  }
  // Passes the 'P' alone; the 'T' is left for the loop, which switches to time units there.
  ++at;
  int64_t total = 0;
  bool in_time = false;
  bool any = false;
  while (at < value.size()) {
    if (value[at] == 'T' && !in_time) {
      in_time = true;
      ++at;
      continue;
    }
    // Twelve digits keep the product with the seconds of a day inside int64_t.
    const auto number = Digits(value, at, 12);
    if (!number) return std::nullopt;
    bool up = false;
    if (at < value.size() && value[at] == '.') up = FractionRoundsUp(value, at);
    if (at >= value.size()) return std::nullopt;
    const char unit = value[at++];
    // Days count only before the 'T' and the other units only after it, so the 'M' of months is
    // refused. "P1DT02H00M00S" is 86400 + 7200 seconds, written 26:00:00.
    if (!in_time && unit == 'D') {
      total += *number * kSecondsPerDay;
    } else if (in_time && unit == 'H') {
      total += *number * 3600;
    } else if (in_time && unit == 'M') {
      total += *number * 60;
    } else if (in_time && unit == 'S') {
      total += *number + (up ? 1 : 0);
    } else {
      return std::nullopt;
    }
    any = true;
  }
  // "PT" without a number is no duration, and a negative one has no text here.
  if (!any || negative) return std::nullopt;
  return TimeText(total / 3600, total / 60 % 60, total % 60);
}

}  // namespace tabulink
