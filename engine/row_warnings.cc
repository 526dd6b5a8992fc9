// SPDX-License-Identifier: MIT
#include "engine/row_warnings.h"

#include <algorithm>
#include <utility>

#include "engine/messages.h"
#include "engine/weight.h"

namespace tabulink {
namespace {

// A long text shown in a report line: its first bytes and "...".
std::string Shortened(std::string_view text) {
  constexpr size_t kShown = 60;
  if (text.size() <= kShown) return std::string(text);
  return std::string(text.substr(0, kShown)) + "...";
}

std::string_view DropLeadingBlanks(std::string_view text) {
  const size_t start = std::min(text.find_first_not_of(" \t"), text.size());
  return text.substr(start);
}

}  // namespace

RowWarnings::RowWarnings(std::string_view separator, const EdgeFormat& format)
    : separator_(separator),
      value_column_(format.value == ValueKind::kField ? format.value_column : 0) {}

void RowWarnings::Kind::Add(std::string line) {
  if (listed.size() < kListed) listed.push_back(std::move(line));
  ++rows;
}

void RowWarnings::Check(int64_t row, std::string_view before_quotes, const Fields& fields) {
  if (!before_quotes.empty()) {
    // The row split as it stands, quotes and all: a field that opens a quote it does not close
    // (an odd number of quotes, "" counting as two) whose quote closes in a later field.
    const int64_t count = SplitLine(before_quotes, separator_, raw_);
    for (int64_t k = 1; k < count; ++k) {
      const std::string_view opening = DropLeadingBlanks(raw_[k]);
      if (opening.empty() || opening.front() != '"' ||
          std::count(opening.begin(), opening.end(), '"') % 2 == 0) {
        continue;
      }
      for (int64_t j = k + 1; j <= count; ++j) {
        const std::string_view closing = raw_[j];
        const size_t quote = closing.find('"');
        if (quote == std::string_view::npos) continue;
        // From the opening quote to the closing one, as the row spells it.
        const auto from = static_cast<size_t>(opening.data() - before_quotes.data());
        const auto to = static_cast<size_t>(closing.data() - before_quotes.data()) + quote + 1;
        quoted_.Add(messages::QuotedSeparatorWarning(
            row, Shortened(before_quotes.substr(from, to - from))));
        k = count;
        break;
      }
    }
  }
  if (value_column_ > 0) {
    const std::string_view value = Trim(fields[value_column_]);
    if (!value.empty() && !CheckWeight(value, /*decimal_comma=*/false, scratch_, /*tiny_as_zero=*/true)) {
      values_.Add(messages::ValueNotANumberWarning(row, Shortened(fields[value_column_])));
    }
  }
}

void RowWarnings::Report(RunFeedback& feedback) const {
  const auto report = [&feedback](const Kind& kind, std::string_view hint) {
    if (kind.rows == 0) return;
    for (const std::string& line : kind.listed) feedback.AppendReportLine(line);
    const auto more = kind.rows - static_cast<int64_t>(kind.listed.size());
    if (more > 0) feedback.AppendReportLine(messages::MoreWarningRows(more));
    feedback.AppendReportLine(hint);
  };
  report(quoted_, messages::kQuotedSeparatorHint);
  report(values_, messages::kValueNotANumberHint);
  if (count() > 0) feedback.AppendReportLine(messages::WarningCount(count()));
}

}  // namespace tabulink
