// SPDX-License-Identifier: MIT
// The named options, each defined once: its names, what value it takes, its lines of --help and
// how it applies to NamedOptions. The parser looks options up here and --help is written from
// here; a test holds the README and the man page against it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "app/option_grammar.h"

namespace tabulink {

// kOptional: a value after "=", or a next parameter that ends in ".paj".
enum class Takes { kNothing, kValue, kOptional };

// Where the option's lines stand in --help.
enum class HelpSection { kMain, kSideFiles, kVertexTables };

struct OptionSpec {
  std::string_view name;  // the long name, without "--"
  char short_name = 0;    // 0: none
  Takes takes = Takes::kNothing;
  std::string_view value_name = {};  // in --help: "FILE" in "-o, --output FILE"
  // The entry's text in --help, its lines separated by LF: the first after the head, the others
  // below it. Empty when another option's entry tells of this one (--no-trim with --trim).
  std::string_view help = {};
  HelpSection section = HelpSection::kMain;
  // The head of the entry when it is not "-x, --name VALUE" ("--trim, --no-trim").
  std::string_view head = {};
  // The column of the first line's text when it is not the common one (after a long head).
  size_t text_column = 0;
  // Applies the option to `o`: `value` is what the user gave (no data for an option given
  // without one), `option` the option's name ("--quotes") for messages. Throws UsageError.
  void (*apply)(NamedOptions& o, std::string_view value, const std::string& option) = nullptr;
};

// Every named option, in the order of --help.
std::span<const OptionSpec> NamedOptionSpecs();

// The text of --help, for both forms.
std::string HelpText();

}  // namespace tabulink
