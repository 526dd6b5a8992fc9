// SPDX-License-Identifier: MIT
#include "engine/command_line_settings.h"

#include "engine/field_splitter.h"
#include "engine/numeric_parameter.h"

namespace tabulink {

// Keeps the parameters as text and resolves the separator at once. The numbers stay zero until
// CheckParameters converts them, so it must run before the column, mode and format getters are
// used.
CommandLineSettings::CommandLineSettings(const std::vector<std::string>& parameters) {
  for (size_t i = 0; i < kParameterCount && i < parameters.size(); ++i) {
    parameters_[i] = parameters[i];
  }
  separator_ = SeparatorFromWord(parameters_[2]);
}

void CommandLineSettings::CheckParameters() {
  first_column_ = ToInteger(parameters_[3]);
  second_column_ = ToInteger(parameters_[4]);
  mode_ = ToInteger(parameters_[7]);
  top_lines_ = ToInteger(parameters_[6]);
  const int32_t value = ToInteger(parameters_[5]);
  direction_ = ToInteger(parameters_[8]);
  // Only a positive number sets value_column: 3 selects kField with column 3, while -1 selects
  // kNone.
  if (value == 0) {
    format_.value = ValueKind::kConstantOne;
  } else if (value > 0) {
    format_.value = ValueKind::kField;
    format_.value_column = value;
  } else {
    format_.value = ValueKind::kNone;
  }
}

}  // namespace tabulink
