// SPDX-License-Identifier: MIT
#include "app/option_grammar.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <utility>

#include "app/option_table.h"
#include "engine/ascii_case.h"
#include "engine/messages.h"
#include "engine/number_text.h"

namespace tabulink {

// Matches each command-line word against the option table, lets the matched entry store its value
// in a NamedOptions, then rejects combinations that cannot work together. ParseNamedOptions makes
// one pass over the words and runs the cross-option checks only afterwards, so options may come in
// any order. Asks and Mark read the filled structure, which the checks use to see what was
// requested and how numbers are written. The first problem met ends the parse with a UsageError.
bool Asks(const NamedOptions& o, SideKind kind) {
  return std::any_of(o.side.begin(), o.side.end(),
                     [kind](const SideArgument& given) { return given.kind == kind; });
}

DecimalMark Mark(const NamedOptions& o) {
  return o.decimal_comma ? DecimalMark::kComma : DecimalMark::kPoint;
}

namespace {

// The side-file options that can be checked before the header is read.
void CheckSideOptions(const NamedOptions& o) {
  const bool partitions = Asks(o, SideKind::kPartition);
  const bool vectors = Asks(o, SideKind::kVector);
  if (Asks(o, SideKind::kModePartition) && !o.two_mode) {
    throw UsageError{std::string(messages::kModePartitionNeedsTwoMode)};
  }
  // One --missing value serves both kinds, so with --partition and --vector together it must pass
  // both parses. ResolveSide later dereferences the same two results without testing them, and
  // relies on these checks. A --mode-partition alone does not count as a use of it.
  if (o.missing) {
    if (!partitions && !vectors) throw UsageError{std::string(messages::kMissingNeedsSideFiles)};
    if (partitions && !ParseDecimalInteger(*o.missing)) {
      throw UsageError{messages::InvalidMissingClass(*o.missing)};
    }
    if (vectors && !NormalizeNumber(*o.missing, Mark(o))) {
      throw UsageError{messages::InvalidNumberFor(*o.missing, "--missing")};
    }
  }
  if (o.legend && !partitions) throw UsageError{std::string(messages::kLegendNeedsPartition)};
  if (o.project_path && o.output_given) {
    throw UsageError{std::string(messages::kProjectAndOutput)};
  }
  // Output defaults to "-", so a side file requested without an output name is refused here,
  // unless a project path was given.
  const bool to_stdout = !o.project_path && (o.output.empty() || o.output == "-");
  if (to_stdout && (!o.side.empty() || o.legend || o.project)) {
    throw UsageError{std::string(messages::kSideFilesNeedAFile)};
  }
}

// The vertex-table and relation options that can be checked before the tables are read.
void CheckVertexOptions(const NamedOptions& o) {
  const auto need_vertices = [&o](bool given, std::string_view option) {
    if (given && !o.vertices) throw UsageError{messages::NeedsVertices(option)};
  };
  need_vertices(o.vertices2.has_value(), "--vertices2");
  need_vertices(o.vertex_delimiter.has_value(), "--vertex-delimiter");
  need_vertices(o.vertex_sheet.has_value(), "--vertex-sheet");
  need_vertices(o.vertex_encoding_given.has_value(), "--vertex-encoding");
  need_vertices(o.key.has_value(), "--key");
  need_vertices(o.unknown.has_value(), "--unknown");
  need_vertices(o.label.has_value(), "--label");
  need_vertices(o.x.has_value() || o.y.has_value() || o.z.has_value(), "--x, --y and --z");
  // `scale` starts true, so false means that --no-scale was given.
  need_vertices(!o.scale, "--no-scale");
  need_vertices(o.missing_xy.has_value(), "--missing-xy");
  need_vertices(o.vertex_append.has_value(), "--vertex-append");
  if (o.vertices2 && !o.two_mode) throw UsageError{std::string(messages::kVertices2NeedsTwoMode)};
  // --z alone leaves x and y equally absent and passes the first test; the second one catches it.
  // From here on, x being set implies that y is too.
  if (o.x.has_value() != o.y.has_value() || (o.z && !o.x)) {
    throw UsageError{std::string(messages::kCoordinatesNeedXAndY)};
  }
  if ((!o.scale || o.missing_xy) && !o.x) {
    throw UsageError{std::string(messages::kScaleNeedsCoordinates)};
  }
  for (const auto* table : {&o.vertices, &o.vertices2}) {
    if (*table && (table->value().empty() || *table == kStandardInputName)) {
      throw UsageError{std::string(messages::kVertexTableNeedsAName)};
    }
  }
  if (o.split_relations && !o.relation) {
    throw UsageError{std::string(messages::kSplitNeedsRelation)};
  }
  const bool to_stdout = !o.project_path && (o.output.empty() || o.output == "-");
  if (o.split_relations && to_stdout) throw UsageError{std::string(messages::kSplitNeedsAFile)};
}

}  // namespace

NamedOptions ParseNamedOptions(const std::vector<std::string>& parameters) {
  NamedOptions o;
  // The entry receives the long name even when the user typed the short letter.
  const auto apply = [&o](const OptionSpec& spec, std::string_view value) {
    spec.apply(o, value, "--" + std::string(spec.name));
  };
  const auto find = [](auto&& matches) -> const OptionSpec* {
    for (const OptionSpec& spec : NamedOptionSpecs()) {
      if (matches(spec)) return &spec;
    }
    return nullptr;
  };
  // `have_input` records the operand, because an empty word is accepted as one and would leave
  // `input` looking unset.
  const auto operand = [&o](const std::string& text) {
    if (o.have_input) throw UsageError{messages::ExtraOperand(text)};
    o.input = text;
    o.have_input = true;
  };

  bool options_end = false;
  for (size_t i = 0; i < parameters.size(); ++i) {
    const std::string& p = parameters[i];
    // A lone "-" and an empty word are operands, as is everything after "--".
    if (options_end || p == "-" || p.size() < 2 || p[0] != '-') {
      operand(p);
      continue;
    }
    if (p == "--") {
      options_end = true;
      continue;
    }
    if (p.starts_with("--")) {
      const size_t equals = p.find('=');
      // Without '=', `equals` is npos and the oversized length is clamped to the end of the word;
      // "--key=2" has it at 5, giving the 3 characters "key".
      const std::string_view name = std::string_view(p).substr(2, equals - 2);
      const OptionSpec* found = find([&](const OptionSpec& spec) { return spec.name == name; });
      if (found == nullptr) throw UsageError{messages::UnrecognizedOption(p)};
      if (found->takes == Takes::kNothing) {
        if (equals != std::string::npos) throw UsageError{messages::OptionTakesNoArgument(name)};
        apply(*found, {});
      } else if (equals != std::string::npos) {
        // Only the first '=' separates, so the value may hold more of them or be empty.
        apply(*found, std::string_view(p).substr(equals + 1));
      } else if (found->takes == Takes::kOptional) {
        // The next word is taken only when it ends in .paj; any other, such as edges.csv, stays
        // for the next turn of the loop and becomes the input.
        if (i + 1 < parameters.size() && EndsWithFoldedAscii(parameters[i + 1], ".paj")) {
          apply(*found, parameters[++i]);
        } else {
          apply(*found, {});
        }
      } else if (i + 1 < parameters.size()) {
        // The next word is the value even when it starts with '-', so "-" or a negative number can
        // be given.
        apply(*found, parameters[++i]);
      } else {
        throw UsageError{messages::OptionNeedsArgument(name)};
      }
      continue;
    }
    // A cluster of short options: flags, and at most one that takes the rest or the next word.
    for (size_t k = 1; k < p.size(); ++k) {
      // A `short_name` of 0 marks an option without a short form.
      const OptionSpec* found = find(
          [&](const OptionSpec& spec) { return spec.short_name != 0 && spec.short_name == p[k]; });
      if (found == nullptr) throw UsageError{messages::InvalidShortOption(p[k])};
      if (found->takes == Takes::kNothing) {
        apply(*found, {});
        continue;
      }
      if (k + 1 < p.size()) {
        apply(*found, std::string_view(p).substr(k + 1));
      } else if (i + 1 < parameters.size()) {
        apply(*found, parameters[++i]);
      } else {
        throw UsageError{messages::ShortOptionNeedsArgument(p[k])};
      }
      // The value used up the rest of the cluster; going on would read its letters as flags.
      break;
    }
  }
  // Help and version need no input, so they return before the checks, though a malformed option
  // has already thrown.
  if (o.help || o.version) return o;
  if (!o.have_input) throw UsageError{std::string(messages::kMissingInput)};
  if (o.weights_text && o.decimal_comma) {
    throw UsageError{std::string(messages::kDecimalCommaAndTextWeights)};
  }
  // Sum and max need numeric weights to combine, so a missing weight column or text weights rule
  // them out.
  if (o.duplicates == DuplicatePolicy::kSum || o.duplicates == DuplicatePolicy::kMax) {
    if (!o.weight || o.weights_text) throw UsageError{std::string(messages::kMergingNeedsWeights)};
  }
  CheckSideOptions(o);
  CheckVertexOptions(o);
  return o;
}

}  // namespace tabulink
