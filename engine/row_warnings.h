// SPDX-License-Identifier: MIT
// What a window run tells the user after it has written the network: rows that the run read by
// its rules but that other programs would read otherwise. The run's bytes do not change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field_splitter.h"
#include "engine/run_feedback.h"
#include "engine/run_options.h"

namespace tabulink {

// Two kinds of row: one where a field begins with a double quote that closes only in a later field
// (a name with the separator inside quotes, which the quote rule splits into fields), and one
// whose value column holds a text that is no number (which the network file then carries as it
// stands).
class RowWarnings {
 public:
  // The rows listed of each kind; the rest are counted.
  static constexpr size_t kListed = 10;

  RowWarnings(std::string_view separator, const EdgeFormat& format);

  // Looks at one row: `row` numbers it as the run's report lines do, `before_quotes` is the row as
  // read before its quotes were removed (empty when it had none), `fields` its fields.
  void Check(int64_t row, std::string_view before_quotes, const Fields& fields);

  // The number of warnings: one for each row of each kind.
  int64_t count() const { return quoted_.rows + values_.rows; }
  // The report lines: for each kind met, its first rows, a count of the rest and what it means;
  // then the number of warnings.
  void Report(RunFeedback& feedback) const;

 private:
  struct Kind {
    std::vector<std::string> listed;
    int64_t rows = 0;
    void Add(std::string line);
  };

  std::string separator_;
  int64_t value_column_;  // 0: the value is no column
  Fields raw_;
  std::string scratch_;
  Kind quoted_;
  Kind values_;
};

}  // namespace tabulink
