// SPDX-License-Identifier: MIT
#include "app/option_grammar.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <utility>

#include "engine/ascii_case.h"
#include "engine/number_text.h"

namespace tabulink {

std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted += text;
  quoted += '\'';
  return quoted;
}

bool Asks(const NamedOptions& o, SideKind kind) {
  return std::any_of(o.side.begin(), o.side.end(),
                     [kind](const SideArgument& given) { return given.kind == kind; });
}

DecimalMark Mark(const NamedOptions& o) {
  return o.decimal_comma ? DecimalMark::kComma : DecimalMark::kPoint;
}

namespace {

// The separator of a -d value.
std::string DelimiterFromValue(std::string_view value) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"tab", "\t"},  {"comma", ","}, {"semicolon", ";"},
      {"space", " "}, {"pipe", "|"},  {"\\t", "\t"}};
  for (const auto& [name, separator] : kNames) {
    if (value == name) return std::string(separator);
  }
  // One character: one byte, or one UTF-8 sequence.
  if (!value.empty()) {
    const auto lead = static_cast<unsigned char>(value[0]);
    const size_t length = lead < 0x80    ? 1
                          : lead >= 0xF0 ? 4
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC0 ? 2
                                         : 0;
    bool sequence = length == value.size();
    for (size_t i = 1; sequence && i < value.size(); ++i) {
      sequence = (static_cast<unsigned char>(value[i]) & 0xC0) == 0x80;
    }
    if (sequence && value != "\n" && value != "\r" && value != "\"") return std::string(value);
  }
  throw UsageError{"invalid delimiter " + Quoted(value) +
                   "\nA delimiter is one character, or one of: tab, comma, semicolon, space, "
                   "pipe, \\t"};
}

int64_t CountFromValue(std::string_view value, std::string_view option) {
  int64_t n = -1;
  const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || ptr != value.data() + value.size() || n < 0) {
    throw UsageError{"invalid number " + Quoted(value) + " for " + Quoted(option)};
  }
  return n;
}

template <class Enum>
Enum Choice(std::string_view value, std::string_view option,
            std::initializer_list<std::pair<std::string_view, Enum>> choices) {
  for (const auto& [name, choice] : choices) {
    if (value == name) return choice;
  }
  std::string text =
      "invalid argument " + Quoted(value) + " for " + Quoted(option) + "\nValid arguments are:";
  bool first = true;
  for (const auto& [name, choice] : choices) {
    text += first ? " " : ", ";
    text += Quoted(name);
    first = false;
  }
  throw UsageError{text};
}

// The side-file options that can be checked before the header is read.
void CheckSideOptions(const NamedOptions& o) {
  const bool partitions = Asks(o, SideKind::kPartition);
  const bool vectors = Asks(o, SideKind::kVector);
  if (Asks(o, SideKind::kModePartition) && !o.two_mode) {
    throw UsageError{"--mode-partition needs --two-mode (a 1-mode network has one vertex set)"};
  }
  if (o.missing) {
    if (!partitions && !vectors) throw UsageError{"--missing needs --partition or --vector"};
    if (partitions && !ParseDecimalInteger(*o.missing)) {
      throw UsageError{"invalid number " + Quoted(*o.missing) +
                       " for '--missing'; partition classes are whole numbers"};
    }
    if (vectors && !NormalizeNumber(*o.missing, Mark(o))) {
      throw UsageError{"invalid number " + Quoted(*o.missing) + " for '--missing'"};
    }
  }
  if (o.legend && !partitions) throw UsageError{"--legend needs --partition"};
  if (o.project_path && o.output_given) {
    throw UsageError{"--project=FILE and -o both say where the network goes; give one of them"};
  }
  const bool to_stdout = !o.project_path && (o.output.empty() || o.output == "-");
  if (to_stdout && (!o.side.empty() || o.legend || o.project)) {
    throw UsageError{
        "side files are named after the network file; with the network on standard output "
        "give -o FILE or --project FILE"};
  }
}

// The vertex-table and relation options that can be checked before the tables are read.
void CheckVertexOptions(const NamedOptions& o) {
  const auto need_vertices = [&o](bool given, std::string_view option) {
    if (given && !o.vertices) {
      throw UsageError{std::string(option) + " needs --vertices FILE (a table of vertices)"};
    }
  };
  need_vertices(o.vertices2.has_value(), "--vertices2");
  need_vertices(o.vertex_delimiter.has_value(), "--vertex-delimiter");
  need_vertices(o.key.has_value(), "--key");
  need_vertices(o.unknown.has_value(), "--unknown");
  need_vertices(o.label.has_value(), "--label");
  need_vertices(o.x.has_value() || o.y.has_value() || o.z.has_value(), "--x, --y and --z");
  need_vertices(!o.scale, "--no-scale");
  need_vertices(o.missing_xy.has_value(), "--missing-xy");
  need_vertices(o.vertex_append.has_value(), "--vertex-append");
  if (o.vertices2 && !o.two_mode) {
    throw UsageError{"--vertices2 describes the second set of a 2-mode network; give --two-mode"};
  }
  if (o.x.has_value() != o.y.has_value() || (o.z && !o.x)) {
    throw UsageError{"coordinates need --x COL and --y COL (and --z COL only with both)"};
  }
  if ((!o.scale || o.missing_xy) && !o.x) {
    throw UsageError{"--no-scale and --missing-xy need --x COL and --y COL"};
  }
  for (const auto* table : {&o.vertices, &o.vertices2}) {
    if (*table && (table->value().empty() || *table == kStandardInputName)) {
      throw UsageError{"a vertex table is read from a file; give its name"};
    }
  }
  if (o.split_relations && !o.relation) {
    throw UsageError{"--split-relations needs --relation COL"};
  }
  const bool to_stdout = !o.project_path && (o.output.empty() || o.output == "-");
  if (o.split_relations && to_stdout) {
    throw UsageError{
        "--split-relations names a network after -o OUT.net for every relation; give -o FILE or "
        "--project FILE"};
  }
}

}  // namespace

NamedOptions ParseNamedOptions(const std::vector<std::string>& parameters) {
  NamedOptions o;
  // kOptional: a value after "=", or a next parameter that ends in ".paj".
  enum class Takes { kNothing, kValue, kOptional };
  struct Option {
    std::string_view name;
    char short_name;
    Takes takes;
  };
  static constexpr Option kOptions[] = {
      {"output", 'o', Takes::kValue},
      {"delimiter", 'd', Takes::kValue},
      {"quotes", 0, Takes::kValue},
      {"skip", 0, Takes::kValue},
      {"no-header", 0, Takes::kNothing},
      {"source", 's', Takes::kValue},
      {"target", 't', Takes::kValue},
      {"weight", 'w', Takes::kValue},
      {"two-mode", 0, Takes::kNothing},
      {"directed", 0, Takes::kNothing},
      {"empty", 0, Takes::kValue},
      {"loops", 0, Takes::kValue},
      {"duplicates", 0, Takes::kValue},
      {"trim", 0, Takes::kNothing},
      {"no-trim", 0, Takes::kNothing},
      {"fold", 0, Takes::kValue},
      {"decimal-comma", 0, Takes::kNothing},
      {"weights", 0, Takes::kValue},
      {"append", 0, Takes::kValue},
      {"inspect", 0, Takes::kNothing},
      {"partition", 0, Takes::kValue},
      {"vector", 0, Takes::kValue},
      {"mode-partition", 0, Takes::kNothing},
      {"missing", 0, Takes::kValue},
      {"legend", 0, Takes::kValue},
      {"project", 0, Takes::kOptional},
      {"vertices", 0, Takes::kValue},
      {"vertices2", 0, Takes::kValue},
      {"vertex-delimiter", 0, Takes::kValue},
      {"key", 0, Takes::kValue},
      {"unknown", 0, Takes::kValue},
      {"label", 0, Takes::kValue},
      {"x", 0, Takes::kValue},
      {"y", 0, Takes::kValue},
      {"z", 0, Takes::kValue},
      {"no-scale", 0, Takes::kNothing},
      {"missing-xy", 0, Takes::kValue},
      {"vertex-append", 0, Takes::kValue},
      {"relation", 0, Takes::kValue},
      {"split-relations", 0, Takes::kNothing},
      {"quiet", 'q', Takes::kNothing},
      {"help", 'h', Takes::kNothing},
      {"version", 0, Takes::kNothing},
  };
  // `value` has no data for an option given without one (a flag, or --project alone).
  const auto apply = [&o](std::string_view name, std::string_view value) {
    const std::string option = "--" + std::string(name);
    if (name == "output") {
      o.output = value;
      o.output_given = true;
    }
    if (name == "delimiter") o.delimiter = DelimiterFromValue(value);
    if (name == "quotes") {
      o.quotes = Choice<QuoteRule>(
          value, option,
          {{"csv", QuoteRule::kCsv}, {"strip", QuoteRule::kStrip}, {"none", QuoteRule::kNone}});
    }
    if (name == "skip") o.skip = CountFromValue(value, option);
    if (name == "no-header") o.header = false;
    if (name == "source") o.source = value;
    if (name == "target") o.target = value;
    if (name == "weight") o.weight = std::string(value);
    if (name == "two-mode") o.two_mode = true;
    if (name == "directed") o.directed = true;
    if (name == "empty") {
      o.empty = Choice<EmptyPolicy>(value, option,
                                    {{"error", EmptyPolicy::kError},
                                     {"drop", EmptyPolicy::kDrop},
                                     {"keep", EmptyPolicy::kReplace}});
    }
    if (name == "loops") {
      o.loops = Choice<LoopPolicy>(value, option,
                                   {{"keep", LoopPolicy::kKeep},
                                    {"drop", LoopPolicy::kDrop},
                                    {"error", LoopPolicy::kError}});
    }
    if (name == "duplicates") {
      o.duplicates = Choice<DuplicatePolicy>(value, option,
                                             {{"keep", DuplicatePolicy::kKeep},
                                              {"sum", DuplicatePolicy::kSum},
                                              {"count", DuplicatePolicy::kCount},
                                              {"max", DuplicatePolicy::kMax}});
    }
    if (name == "trim") o.trim = true;
    if (name == "no-trim") o.trim = false;
    if (name == "fold") o.fold = Choice<bool>(value, option, {{"ascii", true}, {"none", false}});
    if (name == "decimal-comma") o.decimal_comma = true;
    if (name == "weights") {
      o.weights_text = Choice<bool>(value, option, {{"number", false}, {"text", true}});
    }
    if (name == "append") o.append = std::string(value);
    if (name == "inspect") o.inspect = true;
    if (name == "partition") o.side.push_back({SideKind::kPartition, std::string(value), option});
    if (name == "vector") o.side.push_back({SideKind::kVector, std::string(value), option});
    if (name == "mode-partition" && !Asks(o, SideKind::kModePartition)) {
      o.side.push_back({SideKind::kModePartition, {}, option});
    }
    if (name == "missing") o.missing = std::string(value);
    if (name == "legend") {
      if (value.empty() || value == "-") {
        throw UsageError{
            "--legend needs a file name (the legend is not written to standard "
            "output)"};
      }
      o.legend = std::string(value);
    }
    if (name == "project") {
      o.project = true;
      if (value.data() != nullptr) {
        if (value.empty() || value == "-") {
          throw UsageError{
              "--project= needs a file name (the project file is not written to "
              "standard output)"};
        }
        o.project_path = std::string(value);
      }
    }
    if (name == "vertices") o.vertices = std::string(value);
    if (name == "vertices2") o.vertices2 = std::string(value);
    if (name == "vertex-delimiter") o.vertex_delimiter = DelimiterFromValue(value);
    if (name == "key") o.key = std::string(value);
    if (name == "unknown") {
      o.unknown = Choice<UnknownPolicy>(value, option,
                                        {{"error", UnknownPolicy::kError},
                                         {"add", UnknownPolicy::kAdd},
                                         {"drop", UnknownPolicy::kDrop}});
    }
    if (name == "label") o.label = std::string(value);
    if (name == "x") o.x = std::string(value);
    if (name == "y") o.y = std::string(value);
    if (name == "z") o.z = std::string(value);
    if (name == "no-scale") o.scale = false;
    if (name == "missing-xy") {
      o.missing_xy = Choice<MissingCoordinates>(value, option,
                                                {{"error", MissingCoordinates::kError},
                                                 {"center", MissingCoordinates::kCenter}});
    }
    if (name == "vertex-append") o.vertex_append = std::string(value);
    if (name == "relation") o.relation = std::string(value);
    if (name == "split-relations") o.split_relations = true;
    if (name == "quiet") o.quiet = true;
    if (name == "help") o.help = true;
    if (name == "version") o.version = true;
  };
  const auto operand = [&o](const std::string& text) {
    if (o.have_input) throw UsageError{"extra operand " + Quoted(text)};
    o.input = text;
    o.have_input = true;
  };

  bool options_end = false;
  for (size_t i = 0; i < parameters.size(); ++i) {
    const std::string& p = parameters[i];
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
      const std::string_view name = std::string_view(p).substr(2, equals - 2);
      const Option* found = nullptr;
      for (const Option& option : kOptions) {
        if (option.name == name) found = &option;
      }
      if (found == nullptr) throw UsageError{"unrecognized option " + Quoted(p)};
      if (found->takes == Takes::kNothing) {
        if (equals != std::string::npos) {
          throw UsageError{"option '--" + std::string(name) + "' doesn't allow an argument"};
        }
        apply(name, {});
      } else if (equals != std::string::npos) {
        apply(name, std::string_view(p).substr(equals + 1));
      } else if (found->takes == Takes::kOptional) {
        if (i + 1 < parameters.size() && EndsWithFoldedAscii(parameters[i + 1], ".paj")) {
          apply(name, parameters[++i]);
        } else {
          apply(name, {});
        }
      } else if (i + 1 < parameters.size()) {
        apply(name, parameters[++i]);
      } else {
        throw UsageError{"option '--" + std::string(name) + "' requires an argument"};
      }
      continue;
    }
    // A cluster of short options: flags, and at most one that takes the rest or the next word.
    for (size_t k = 1; k < p.size(); ++k) {
      const Option* found = nullptr;
      for (const Option& option : kOptions) {
        if (option.short_name != 0 && option.short_name == p[k]) found = &option;
      }
      if (found == nullptr) {
        throw UsageError{"invalid option -- " + Quoted(std::string_view(p).substr(k, 1))};
      }
      if (found->takes == Takes::kNothing) {
        apply(found->name, {});
        continue;
      }
      if (k + 1 < p.size()) {
        apply(found->name, std::string_view(p).substr(k + 1));
      } else if (i + 1 < parameters.size()) {
        apply(found->name, parameters[++i]);
      } else {
        throw UsageError{"option requires an argument -- " + Quoted(std::string(1, p[k]))};
      }
      break;
    }
  }
  if (o.help || o.version) return o;
  if (!o.have_input) throw UsageError{"missing INPUT (a table file, or - for standard input)"};
  if (o.weights_text && o.decimal_comma) {
    throw UsageError{"--decimal-comma reads weights as numbers; it cannot go with --weights=text"};
  }
  if (o.duplicates == DuplicatePolicy::kSum || o.duplicates == DuplicatePolicy::kMax) {
    if (!o.weight || o.weights_text) {
      throw UsageError{"--duplicates=sum and --duplicates=max need -w with checked weights"};
    }
  }
  CheckSideOptions(o);
  CheckVertexOptions(o);
  return o;
}

}  // namespace tabulink
