// SPDX-License-Identifier: MIT
#include "engine/side_files.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "engine/ascii_case.h"
#include "engine/field_splitter.h"
#include "engine/messages.h"
#include "engine/pajek_writer.h"
#include "engine/platform/file.h"
#include "engine/platform/path_identity.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

// Names the side files and collects, merges and writes the attribute values that go into them. The
// row pass hands each new vertex to NewVertex, which appends one value per request, so a value's
// position within its set stands for the vertex number. Records built apart for a later part of
// the input are joined by AddAll, which keeps that alignment and the order in which texts first
// appeared. Only then can WriteValues, WriteProjectSections and Legends give final classes,
// because a single text that is no whole number changes how a whole partition is numbered.
constexpr size_t kLongestSafeName = 64;

// The view points into the request unless it is a mode partition, so the request must outlive it.
std::string_view SideName(const SideRequest& request) {
  return request.kind == SideKind::kModePartition ? messages::kModesName
                                                  : std::string_view(request.name);
}

// A name fit for a "*Partition NAME" line or a legend row: no line break, tab or other control
// character.
std::string SectionName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    // Without the cast, bytes of 128 and more would be negative where char is signed, and UTF-8
    // letters would turn into blanks.
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  return out;
}

}  // namespace

std::vector<std::string> RunOutputNames(std::string_view output, const SideOptions& side,
                                        bool trim, const std::vector<std::string>& relations) {
  const auto given = [trim](std::string_view name) {
    return std::string(trim ? Trim(name) : name);
  };
  std::vector<std::string> files;
  if (!side.project_path.empty()) {
    files.push_back(given(side.project_path));
  } else {
    const std::string network = given(output);
    if (relations.empty()) {
      files.push_back(network);
    } else {
      files = RelationFileNames(network, relations);
    }
    // Side files take their names from the network name even when split relations replace the
    // network file itself.
    for (std::string& name : SideFileNames(network, side.requests)) {
      files.push_back(std::move(name));
    }
  }
  if (!side.legend_path.empty()) files.push_back(given(side.legend_path));
  return files;
}

// Bad characters are replaced first and the ends stripped next, so the length limit applies to
// what is really kept. Bytes of 128 and more pass unchanged, which keeps UTF-8 text whole.
std::string SafeFileName(std::string_view name) {
  std::string safe;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool bad = byte < 32 || byte == 127 ||
                     std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
    safe += bad ? '_' : c;
  }
  const auto strip = [](char c) { return c == ' ' || c == '.'; };
  while (!safe.empty() && strip(safe.back())) safe.pop_back();
  size_t start = 0;
  while (start < safe.size() && strip(safe[start])) ++start;
  safe.erase(0, start);
  if (safe.size() > kLongestSafeName) {
    // Steps back while the first byte to be dropped is a UTF-8 continuation byte. A three-byte
    // character at offsets 63 to 65 has one at 64, so the cut moves to 63 and the character goes
    // entirely.
    size_t cut = kLongestSafeName;
    while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) --cut;
    // The cut can expose a blank or dot that stood inside the name, so the end is stripped once
    // more afterwards.
    safe.resize(cut);
    while (!safe.empty() && strip(safe.back())) safe.pop_back();
  }
  return safe.empty() ? "_" : safe;
}

std::string_view WithoutNetExtension(std::string_view output) {
  const std::string_view last = output.substr(FileNameStart(output));
  // The length test leaves a file called just ".net" as it is; otherwise its base name would
  // become empty.
  if (last.size() > 4 && EndsWithFoldedAscii(last, ".net")) output.remove_suffix(4);
  return output;
}

namespace {

// "BASE.STEM.EXT" for every stem and extension, made safe; a name that an earlier one took already
// (letter case aside, or as the system resolves names) gets "-2", "-3", ... before its extension.
std::vector<std::string> NamesBeside(
    std::string_view output, const std::vector<std::pair<std::string_view, std::string>>& stems) {
  const std::string_view base = WithoutNetExtension(output);
  std::vector<std::string> names;
  std::vector<std::string> taken;  // folded, and as the system knows them
  const auto is_taken = [&taken](const std::string& name) {
    return std::find(taken.begin(), taken.end(), FoldedAscii(name)) != taken.end() ||
           std::find(taken.begin(), taken.end(), PathKey(name)) != taken.end();
  };
  for (const auto& [stem_name, extension] : stems) {
    const std::string stem = std::string(base) + "." + SafeFileName(stem_name);
    std::string name = stem + extension;
    // Every candidate is checked again, so a numbered name cannot collide with one given
    // literally: the names x, x and x-2 become x, x-2 and x-2-2.
    for (int n = 2; is_taken(name); ++n) {
      name = stem + "-" + std::to_string(n) + extension;
    }
    // Both forms are kept because is_taken compares a new name's folded form and its path key with
    // this one list.
    taken.push_back(FoldedAscii(name));
    taken.push_back(PathKey(name));
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace

std::vector<std::string> SideFileNames(std::string_view output,
                                       const std::vector<SideRequest>& requests) {
  // The stems are views into requests, which stays alive for the whole call.
  std::vector<std::pair<std::string_view, std::string>> stems;
  for (const SideRequest& request : requests) {
    stems.emplace_back(SideName(request), request.kind == SideKind::kVector ? ".vec" : ".clu");
  }
  return NamesBeside(output, stems);
}

std::vector<std::string> RelationFileNames(std::string_view output,
                                           const std::vector<std::string>& relations) {
  std::vector<std::pair<std::string_view, std::string>> stems;
  for (const std::string& relation : relations) stems.emplace_back(relation, ".net");
  return NamesBeside(output, stems);
}

std::string ProjectNetworkName(std::string_view path) {
  path.remove_prefix(FileNameStart(path));
  const size_t dot = path.rfind('.');
  // Only the last extension goes, so "a.b.paj" gives "a.b"; a name whose only dot comes first
  // stays whole.
  if (dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
  return SectionName(path);
}

// What one request has gathered. Index 0 of each array is the first set and index 1 the second;
// entries are in vertex-number order. A partition uses codes, index and texts, a vector uses
// numbers and counts, and a mode partition needs none of them.
struct SideRecords::Record {
  SideRequest request;
  int column = -1;  // index into Columns(), -1 for none
  int second_column = -1;
  // A partition: for every vertex of each set the index of its text, -1 when it has none.
  std::vector<int32_t> codes[2];
  // Maps a text to its position in texts; the two grow together.
  std::unordered_map<std::string, int32_t> index;
  std::vector<std::string> texts;  // in order of first appearance
  // Stays true for a partition that got no value at all, so such a partition has no legend.
  bool all_integers = true;
  // A vector: each set's numbers, each ended by an LF.
  std::string numbers[2];
  // The number of lines in numbers, kept so that WriteValues can tell how many are short without
  // counting them.
  uint32_t counts[2] = {0, 0};
};

SideRecords::SideRecords(const SideOptions& options, bool two_mode, std::string input_name)
    : two_mode_(two_mode), input_name_(std::move(input_name)), mark_(options.decimal_mark) {
  // Requests that name the same column share one entry: columns 3, 5 and 3 give columns_ {3, 5}
  // and the indexes 0, 1 and 0. A column below 1 gives -1, for no value.
  const auto column_index = [&](int64_t column) {
    if (column < 1) return -1;
    auto at = std::find(columns_.begin(), columns_.end(), column);
    // The insertion may move the elements, so the iterator is taken anew from its result before
    // the index is computed.
    if (at == columns_.end()) at = columns_.insert(columns_.end(), column);
    return static_cast<int>(at - columns_.begin());
  };
  for (const SideRequest& request : options.requests) {
    auto record = std::make_unique<Record>();
    record->request = request;
    if (request.kind != SideKind::kModePartition) {
      record->column = column_index(request.column);
      record->second_column = column_index(request.second_column);
    }
    records_.push_back(std::move(record));
  }
}

SideRecords::~SideRecords() = default;

// Must be called once for each new vertex, in number order within its set, since values are only
// appended and the number itself is not used. The values array follows the order of Columns(). The
// set decides where a value is stored, while by_second_cell decides which column it is read from.
void SideRecords::NewVertex(bool second_set, uint32_t, bool by_second_cell,
                            const std::string_view* values, int64_t line) {
  const int set = second_set ? 1 : 0;
  ++created_[set];
  if (two_mode_) created_sets_.push_back(second_set);
  for (const auto& record : records_) {
    const int column = by_second_cell ? record->second_column : record->column;
    const std::string_view value = column < 0 ? std::string_view() : Trim(values[column]);
    switch (record->request.kind) {
      case SideKind::kModePartition:
        break;
      case SideKind::kPartition: {
        int32_t code = -1;
        if (!value.empty()) {
          // The code offered is the position the text would get, and a known text keeps its old
          // one: "red", "blue", "red" give the codes 0, 1, 0 and the texts {red, blue}.
          const auto [at, added] = record->index.try_emplace(
              std::string(value), static_cast<int32_t>(record->texts.size()));
          if (added) {
            record->texts.emplace_back(value);
            if (!ParseDecimalInteger(value)) record->all_integers = false;
          }
          code = at->second;
        }
        record->codes[set].push_back(code);
        break;
      }
      case SideKind::kVector: {
        std::string& lines = record->numbers[set];
        if (value.empty()) {
          lines += record->request.missing_number;
        } else {
          const std::optional<std::string> number = NormalizeNumber(value, mark_);
          if (!number) {
            throw NotANumberError(value, input_name_, line)
                .InColumn(by_second_cell ? record->request.second_column : record->request.column);
          }
          lines += *number;
        }
        // A missing value gets its line too, so that line n belongs to vertex n when AddAll and
        // WriteValues split the text at the line ends.
        lines += '\n';
        ++record->counts[set];
        break;
      }
    }
  }
}

// Parts must be added in the order of the input, each with maps made for the vertices known at
// that moment. Vertices and requests are matched by position, and whatever is new is appended as
// NewVertex would have done.
void SideRecords::AddAll(const SideRecords& part, const std::vector<uint32_t>& first_map,
                         const std::vector<uint32_t>* second_map) {
  // A 1-mode network reads only the first entry; the fallback keeps the second from being null.
  const std::vector<uint32_t>* const maps[2] = {
      &first_map, two_mode_ && second_map != nullptr ? second_map : &first_map};
  const size_t requests = std::min(records_.size(), part.records_.size());
  // Each vector's numbers in the part, a view a vertex.
  std::vector<std::vector<std::string_view>> numbers[2];
  for (int set = 0; set < 2; ++set) {
    numbers[set].resize(requests);
    for (size_t r = 0; r < requests; ++r) {
      if (part.records_[r]->request.kind != SideKind::kVector) continue;
      // The numbers differ in length, so a vertex's line cannot be found by arithmetic; splitting
      // them once gives direct access by position. The views point into part.
      std::string_view rest = part.records_[r]->numbers[set];
      for (size_t end; (end = rest.find('\n')) != std::string_view::npos;) {
        numbers[set][r].push_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
      }
    }
  }
  // The part's vertices in the order its rows created them, both sets mixed: the texts of a
  // partition take their classes in that order, as they do in one pass.
  std::vector<bool> order = part.created_sets_;
  // A 1-mode part does not record its creation order, as all its vertices are in the first set;
  // the map's size gives their number.
  if (!two_mode_) order.assign(first_map.size(), false);
  size_t next[2] = {0, 0};
  for (const bool second : order) {
    const int set = second ? 1 : 0;
    // Advances for skipped vertices too, because k is the position in the part and must stay in
    // step with its codes and numbers.
    const size_t k = next[set]++;
    const std::vector<uint32_t>& map = *maps[set];
    // A vertex is new exactly when its number is the next one here. With 3 vertices so far and the
    // map {2, 4, 5}, the first is skipped, 4 matches and raises the count to 4, and then 5
    // matches.
    if (k >= map.size() || map[k] != created_[set] + 1) continue;  // met before
    ++created_[set];
    if (two_mode_) created_sets_.push_back(second);
    for (size_t r = 0; r < requests; ++r) {
      Record& record = *records_[r];
      const Record& from = *part.records_[r];
      switch (record.request.kind) {
        case SideKind::kModePartition:
          break;
        case SideKind::kPartition: {
          const int32_t code = k < from.codes[set].size() ? from.codes[set][k] : -1;
          int32_t here = -1;
          if (code >= 0) {
            // Codes of the part mean nothing here, so they are translated through their text. If
            // this record has {red} and the part {blue, red}, the part's code 0 becomes 1 and its
            // code 1 becomes 0.
            const std::string& text = from.texts[static_cast<size_t>(code)];
            const auto [at, added] =
                record.index.try_emplace(text, static_cast<int32_t>(record.texts.size()));
            if (added) {
              record.texts.push_back(text);
              // The part's own flag is not copied: a text carried only by vertices met before
              // never enters this record and must not turn its whole numbers into classes.
              if (!ParseDecimalInteger(text)) record.all_integers = false;
            }
            here = at->second;
          }
          record.codes[set].push_back(here);
          break;
        }
        case SideKind::kVector: {
          const std::vector<std::string_view>& given = numbers[set][r];
          record.numbers[set] +=
              k < given.size() ? given[k] : std::string_view(record.request.missing_number);
          record.numbers[set] += '\n';
          ++record.counts[set];
          break;
        }
      }
    }
  }
}

void SideRecords::WriteValues(size_t index, NetworkWriter& out, uint32_t first_count,
                              uint32_t second_count) const {
  const Record& record = *records_[index];
  out.VerticesLine(uint64_t{first_count} + second_count, 0, false);
  const uint32_t counts[2] = {first_count, two_mode_ ? second_count : 0};
  switch (record.request.kind) {
    case SideKind::kModePartition:
      for (int set = 0; set < 2; ++set) {
        for (uint32_t v = 0; v < counts[set]; ++v) out.ClassLine(set + 1);
      }
      return;
    case SideKind::kPartition: {
      // Whole numbers stand for themselves unless a text among them makes every value a class.
      std::vector<int64_t> classes(record.texts.size());
      for (size_t i = 0; i < classes.size(); ++i) {
        // The texts {10, 3} give the classes 10 and 3, but {10, x} gives 1 and 2. The result can
        // be dereferenced because all_integers holds only while every stored text has parsed.
        classes[i] = record.all_integers ? *ParseDecimalInteger(record.texts[i])
                                         : static_cast<int64_t>(i) + 1;
      }
      for (int set = 0; set < 2; ++set) {
        for (uint32_t v = 0; v < counts[set]; ++v) {
          // A vertex with no stored code is treated like one whose cell was empty, and both get
          // the missing class.
          const int32_t code = v < record.codes[set].size() ? record.codes[set][v] : -1;
          out.ClassLine(code < 0 ? record.request.missing_class
                                 : classes[static_cast<size_t>(code)]);
        }
      }
      return;
    }
    case SideKind::kVector:
      for (int set = 0; set < 2; ++set) {
        // Goes through the stored lines in order, which is vertex order; the loop after it fills
        // up from record.counts, the number of lines just written.
        std::string_view numbers = record.numbers[set];
        for (size_t end; (end = numbers.find('\n')) != std::string_view::npos;) {
          out.NumberLine(numbers.substr(0, end));
          numbers.remove_prefix(end + 1);
        }
        // Vertices the rows did not reach cannot be, but a count that differs must not make a
        // file whose count lies.
        for (uint32_t v = record.counts[set]; v < counts[set]; ++v) {
          out.NumberLine(record.request.missing_number);
        }
      }
      return;
  }
}

void SideRecords::WriteProjectSections(NetworkWriter& out, uint32_t first_count,
                                       uint32_t second_count) const {
  for (size_t i = 0; i < records_.size(); ++i) {
    const SideRequest& request = records_[i]->request;
    if (request.kind == SideKind::kVector) {
      out.VectorSection(SectionName(SideName(request)));
    } else {
      // The mode partition takes this branch as well, under the fixed name that SideName returns.
      out.PartitionSection(SectionName(SideName(request)));
    }
    WriteValues(i, out, first_count, second_count);
  }
}

std::vector<SideLegend> SideRecords::Legends() const {
  std::vector<SideLegend> legends;
  for (const auto& record : records_) {
    // Whole-number classes explain themselves, and mode partitions fail the kind test, so neither
    // gets a legend.
    if (record->request.kind != SideKind::kPartition || record->all_integers) continue;
    legends.push_back({record->request.name, record->texts});
  }
  return legends;
}

void WriteLegendTable(const std::vector<SideLegend>& legends, BufferedWriter& out) {
  for (size_t i = 0; i < legends.size(); ++i) {
    if (i > 0) out.Write(kLineEnd);
    out.Write(messages::kLegendClass);
    out.Put('\t');
    out.Write(SectionName(legends[i].name));
    out.Write(kLineEnd);
    for (size_t k = 0; k < legends[i].texts.size(); ++k) {
      // The texts {red, blue} give the rows 1 and 2, the same position plus one that WriteValues
      // uses as the class.
      out.WriteNumber(k + 1);
      out.Put('\t');
      out.Write(SectionName(legends[i].texts[k]));  // a tab or line break would split the row
      out.Write(kLineEnd);
    }
  }
}

}  // namespace tabulink
