// SPDX-License-Identifier: MIT
// Fuzz target: a whole conversion. The first bytes choose the settings (command line or window
// mode, separator, columns, value, ignored lines, mode, direction, empty-cell and loop options,
// line information, a parameter that is no number); the rest is the table. Every run is checked
// twice: the output file must have the properties of every Pajek file the program writes, and it
// must equal byte for byte what a plain restatement of the conversion rules gives. A run that does
// not write must leave no output, and no run may leave any other file behind.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/command_line_settings.h"
#include "engine/conversion_run.h"
#include "engine/field_splitter.h"
#include "engine/messages.h"
#include "engine/run_error.h"
#include "tests/support/reference.h"
#include "tests/support/run_fakes.h"

namespace {

using namespace tabulink;
namespace ref = tabulink::reference;

// Aborts rather than returning a failure, so the fuzzer keeps the input as a crash; unlike assert,
// it also works when NDEBUG is defined.
void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
  }
}

// Decode reads b[0] to b[9], so this must grow with any new settings byte.
constexpr size_t kHeader = 10;
constexpr const char* kWords[] = {"comma", "semicolon", "blank", "tab", "x", ""};
constexpr const char* kOtherTexts[] = {"::", " | ", "", "ab"};
constexpr const char* kPrefixes[] = {"[", "", "<<"};
constexpr const char* kSuffixes[] = {"]", "", ">"};

// Bytes 248 to 255 give 9998 to 10005, far beyond ordinary rows; the rest give -1 to 5. So byte 10
// gives 2 and byte 250 gives 10000.
int64_t Column(uint8_t b) { return b >= 248 ? 9998 + (b - 248) : b % 7 - 1; }

struct Choice {
  bool window = false;
  std::string separator;       // in effect
  std::string separator_word;  // command line
  SeparatorChoice separator_choice = SeparatorChoice::kTab;
  std::string other;
  int64_t first = 0, second = 0, value = 0, ignore = 0, mode = 0, direction = 0;
  bool empty_allowed = false, loops_allowed = false;
  int bad_parameter = -1;  // command line: index of a parameter that is no number
  EdgeFormat format;
};

Choice Decode(const uint8_t* b) {
  Choice c;
  // Bits of b[7]: 1 is window mode, 2 allows empty cells, 4 allows loops, and 8 spoils a
  // parameter, in command line mode only.
  c.window = b[7] & 1;
  c.empty_allowed = b[7] & 2;
  c.loops_allowed = b[7] & 4;
  if (c.window) {
    c.separator_choice = static_cast<SeparatorChoice>(b[0] % 6);
    // Dividing by 6 first makes this pick independent of the choice above: b[0] = 13 gives choice
    // 1 and text 2, the empty one.
    c.other = kOtherTexts[(b[0] / 6) % std::size(kOtherTexts)];
    c.separator = std::string(SeparatorFromChoice(c.separator_choice, c.other));
  } else {
    c.separator_word = kWords[b[0] % std::size(kWords)];
    c.separator = std::string(SeparatorFromWord(c.separator_word));
    // Gives 3 to 8, the positions of the six numbers in the parameter list built below. b[8] is
    // free here because only window mode uses it for line information.
    if (b[7] & 8) c.bad_parameter = 3 + b[8] % 6;
  }
  c.first = Column(b[1]);
  c.second = Column(b[2]);
  // Ranges from -2 to 5: zero means a constant 1 and a positive number is a column, while a
  // negative one leaves the format's default kind. The settings below also reach just outside
  // their usual values, such as -1 ignored lines or mode 3.
  c.value = b[3] % 8 - 2;
  c.ignore = b[4] % 5 - 1;
  c.mode = b[5] % 4;
  c.direction = b[6] % 3;
  if (c.value == 0) {
    c.format.value = ValueKind::kConstantOne;
  } else if (c.value > 0) {
    c.format.value = ValueKind::kField;
    c.format.value_column = c.value;
  }
  if (c.window) {
    // One byte holds three independent picks. For example, 37 gives column 37 % 5 - 1 = 1, prefix
    // 7 % 3 = 1 (empty) and suffix 2 % 3 = 2 (">").
    c.format.info1 = {b[8] % 5 - 1, kPrefixes[b[8] / 5 % 3], kSuffixes[b[8] / 15 % 3]};
    c.format.info2 = {b[9] % 5 - 1, kPrefixes[b[9] / 5 % 3], kSuffixes[b[9] / 15 % 3]};
  }
  return c;
}

// The window's settings as the main window would hand them over.
testing::FakeSettings WindowSettings(const Choice& c, std::string input, std::string output) {
  testing::FakeSettings settings;
  settings.input = std::move(input);
  settings.output = std::move(output);
  settings.separator = SeparatorFromChoice(c.separator_choice, c.other);
  settings.first = c.first;
  settings.second = c.second;
  settings.mode = c.mode;
  settings.top_lines = c.ignore;
  settings.format = c.format;
  settings.empty_allowed = c.empty_allowed;
  settings.loops_allowed = c.loops_allowed;
  // Directions 0 and 2 both mean directed, as in Convert's choice of the "*Arcs" line.
  settings.undirected = c.direction == 1;
  return settings;
}

// Stands in for the window during a run: it keeps the message boxes for comparison with the
// expected message, checks each progress value as it arrives, and drops the other texts.
class QuietFeedback : public RunFeedback {
 public:
  void AppendReportLine(std::string_view) override {}
  void SetStatusText(std::string_view) override {}
  void SetProgress(int percent) override { Check(percent >= 0 && percent <= 100, "progress"); }
  void MessageBox(std::string_view text) override { boxes.emplace_back(text); }
  void ErrorBox(std::string_view) override {}
  std::vector<std::string> boxes;
};

struct Expected {
  std::optional<std::string> file;  // the network file, or none
  std::string message;              // the box of a run that writes none
  // Handed to CheckProperties, because the file itself states no edge count.
  size_t edges = 0;
};

std::string RowText(const char* head, int64_t row, const std::string& a, const std::string& b) {
  // The head brings the opening bracket and this adds the closing one. Row 3 with cells "a" and ""
  // ends in "(row number 3: a )"; the blank before the empty cell stays.
  return std::string(head) + std::to_string(row) + ": " + a + " " + b + ")";
}

// The conversion rules, restated plainly.
Expected Convert(const Choice& c, std::string_view table) {
  Expected e;
  // Tested before any row is read, so even an empty table gives this message. Command line mode
  // has no such stop and goes on with an empty separator.
  if (c.window && c.separator.empty()) {
    e.message = "Error: No seperator selected!";
    return e;
  }
  std::vector<std::string> rows = ref::Rows(table);
  // Clamped at both ends, since an iterator outside the vector is undefined: -1 removes nothing,
  // and 3 ignored lines of a 2-row table remove 2.
  rows.erase(rows.begin(), rows.begin() + std::min<int64_t>(std::max<int64_t>(c.ignore, 0),
                                                            static_cast<int64_t>(rows.size())));
  const bool two = c.mode == 2;
  // In 1-mode both columns use index 0 and so share one numbering, and index 1 stays empty. In
  // 2-mode each column has its own.
  std::map<std::string, uint32_t> dict[2];
  std::vector<std::string> labels[2];
  struct Edge {
    uint32_t from, to;
    std::string further;
  };
  std::vector<Edge> edges;
  auto lookup = [&](int d, const std::string& name) {
    // Names that fold alike share a vertex, and the first spelling seen becomes its label. The new
    // number is taken before the label is added, so numbering starts at 1; emplace leaves an
    // existing entry unchanged.
    auto [it, added] = dict[d].emplace(ref::Fold(name), labels[d].size() + 1);
    if (added) labels[d].push_back(name);
    return it->second;
  };
  int64_t row_number = 0;
  for (const std::string& row : rows) {
    // Counted before the blank-row test, and from the first row not ignored. With 2 ignored lines
    // and then a blank row, the next row is number 2.
    ++row_number;
    if (ref::Trim(row).empty()) continue;
    const std::vector<std::string> f = ref::Split(ref::RemoveQuotes(row), c.separator);
    // Columns count from 1. Anything outside the row, such as -1, 0 or 10000, reads as an empty
    // cell.
    auto cell = [&](int64_t k) {
      return k >= 1 && k <= static_cast<int64_t>(f.size()) ? f[k - 1] : std::string();
    };
    std::string a = cell(c.first), b = cell(c.second);
    if (a.empty() || b.empty()) {
      if (c.window && !c.empty_allowed) {
        e.message =
            RowText("Error: Dataset contains an empty cell! (row number ", row_number, a, b);
        return e;
      }
      // In 1-mode both placeholders are equal, so a row with two empty cells becomes a loop and
      // the test below can still reject it. In 2-mode they differ. The error above must come
      // first, as it shows the cells unreplaced.
      if (a.empty()) a = two ? "***UNKNOWN1***" : "***UNKNOWN***";
      if (b.empty()) b = two ? "***UNKNOWN2***" : "***UNKNOWN***";
    }
    // Compares the exact text, before folding: two spellings that fold alike pass here although
    // they get the same vertex.
    if (c.window && a == b && !c.loops_allowed) {
      e.message = RowText("Error: Dataset contains a loop! (row number ", row_number, a, b);
      return e;
    }
    Edge edge;
    // The first cell is looked up before the second, which fixes the vertex numbers in 1-mode;
    // swapping the two lines would change the output.
    edge.from = lookup(0, a);
    edge.to = lookup(two ? 1 : 0, b);
    if (c.format.value == ValueKind::kConstantOne) edge.further += " 1";
    if (c.format.value == ValueKind::kField) {
      const std::string v = cell(c.format.value_column);
      // The cell is copied as it stands, with no test that it is a number; only an empty one
      // becomes 0.
      edge.further += " " + (v.empty() ? std::string("0") : v);
    }
    for (const LineInfoChoice* info : {&c.format.info1, &c.format.info2}) {
      // An empty cell still writes its prefix and suffix, so "[" and "]" give " []".
      if (info->column >= 1) edge.further += " " + info->prefix + cell(info->column) + info->suffix;
    }
    edges.push_back(std::move(edge));
  }
  const size_t first_count = labels[0].size();
  // With 3 labels in the first set and 2 in the second, the 2-mode header is "*Vertices 5 3".
  std::string out = "*Vertices " + std::to_string(first_count + labels[1].size());
  if (two) out += " " + std::to_string(first_count);
  out += "\r\n";
  size_t number = 0;
  for (const auto& mode_labels : labels) {
    for (const std::string& label : mode_labels) {
      out += std::to_string(++number) + " \"" + label + "\"\r\n";
    }
  }
  out += c.direction == 1 ? "*Edges\r\n" : "*Arcs\r\n";
  for (const Edge& edge : edges) {
    // Second-set numbers are shifted only now, because the size of the first set is known only
    // after the last row: with 3 first labels, second-set vertex 2 becomes 5.
    out += std::to_string(edge.from) + " " + std::to_string(two ? edge.to + first_count : edge.to) +
           edge.further + "\r\n";
  }
  // Set even without edges: an empty table in 1-mode, directed, gives just "*Vertices 0" and
  // "*Arcs".
  e.file = out;
  e.edges = edges.size();
  return e;
}

bool ParseNumber(std::string_view text, uint64_t& value) {
  // Accepts one spelling per number: "0" passes, while "07", "+7" and "" fail. Ten digits at most
  // cannot overflow 64 bits.
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return false;
  value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    value = value * 10 + static_cast<uint64_t>(ch - '0');
  }
  return true;
}

// What every network file must be, whatever the table held.
void CheckProperties(const std::string& file, bool two_mode, bool undirected, size_t edge_count) {
  std::vector<std::string_view> lines;
  std::string_view rest(file);
  // The loop below relies on this: while text remains it ends in CR LF, so find succeeds and end +
  // 2 stays in range.
  Check(rest.ends_with("\r\n"), "the last line ends in CR LF");
  while (!rest.empty()) {
    const size_t end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, end);
    Check(line.find_first_of("\r\n") == std::string_view::npos, "no line break but CR LF");
    lines.push_back(line);
    rest.remove_prefix(end + 2);
  }
  Check(!lines.empty() && lines[0].starts_with("*Vertices "), "the header");
  std::string_view counts = lines[0].substr(10);
  uint64_t total = 0, first = 0;
  const size_t blank = counts.find(' ');
  Check(two_mode == (blank != std::string_view::npos), "the header's form matches the mode");
  Check(ParseNumber(counts.substr(0, blank), total), "the vertex count");
  if (two_mode) Check(ParseNumber(counts.substr(blank + 1), first) && first <= total, "1st mode");
  // Must precede the indexing below, which trusts total. The 2 stands for the header and the
  // direction line: 3 vertices and 2 edges need 7 lines.
  Check(lines.size() == 2 + total + edge_count, "the header's count equals the vertex lines");
  std::set<std::string> folded[2];
  for (uint64_t n = 1; n <= total; ++n) {
    const std::string_view line = lines[n];
    const std::string number = std::to_string(n);
    // The length test stops a single quote from serving as both the opening and the closing one;
    // an empty label still passes.
    Check(line.starts_with(number + " \"") && line.ends_with("\"") &&
              line.size() >= number.size() + 3,
          "vertex numbers run 1..n, labels in double quotes");
    const std::string_view label = line.substr(number.size() + 2, line.size() - number.size() - 3);
    Check(label.find('"') == std::string_view::npos, "labels hold no double quote");
    // In 2-mode the same label may appear once in each set, so each set is tested on its own.
    Check(folded[two_mode && n > first].insert(ref::Fold(label)).second,
          "labels are distinct after folding");
  }
  Check(lines[total + 1] == (undirected ? "*Edges" : "*Arcs"), "the direction line");
  for (size_t i = total + 2; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const size_t b1 = line.find(' ');
    Check(b1 != std::string_view::npos, "an edge has two numbers");
    const size_t b2 = line.find(' ', b1 + 1);
    uint64_t from = 0, to = 0;
    // Without a second blank, npos takes the rest of the line. Text after the second number is
    // left to the byte comparison with Convert's result.
    Check(ParseNumber(line.substr(0, b1), from) &&
              ParseNumber(line.substr(b1 + 1, b2 == std::string_view::npos ? b2 : b2 - b1 - 1), to),
          "edge endpoints are numbers");
    Check(from >= 1 && from <= total && to >= 1 && to <= total, "endpoints are vertices");
    if (two_mode)
      Check(from <= first && to > first, "2-mode edges join the first set to the second");
  }
}

std::string g_dir;

void Setup() {
  // The folder is made once per process and shared by all later runs.
  if (!g_dir.empty()) return;
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/tabulink-fuzz-XXXXXX";
  // mkdtemp replaces the X's in place, so the pattern must be a writable string.
  Check(mkdtemp(pattern.data()) != nullptr, "a private folder");
  g_dir = pattern;
  // Temporary files placed by TMPDIR land in the same folder, where Listing sees them if they are
  // left behind.
  setenv("TMPDIR", g_dir.c_str(), 1);
  // Does not run after abort, so a failed check leaves the folder and its files in place. rmdir
  // removes only an empty folder.
  std::atexit([] {
    unlink((g_dir + "/in.csv").c_str());
    unlink((g_dir + "/out.net").c_str());
    rmdir(g_dir.c_str());
  });
}

std::set<std::string> Listing() {
  std::set<std::string> names;
  DIR* dir = opendir(g_dir.c_str());
  Check(dir != nullptr, "the folder can be listed");
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(dir);
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < kHeader) return 0;
  Setup();
  const Choice c = Decode(bytes);
  const std::string_view table(reinterpret_cast<const char*>(bytes) + kHeader, size - kHeader);
  const std::string input = g_dir + "/in.csv";
  const std::string output = g_dir + "/out.net";
  {
    // The temporary stream closes at the end of this statement, so the table is on disk before the
    // conversion opens it.
    std::ofstream(input, std::ios::binary)
        .write(table.data(), static_cast<std::streamsize>(table.size()));
  }
  // Removes the previous run's output, which would otherwise look like a file written by this one.
  unlink(output.c_str());

  Expected expected;
  std::string error;
  QuietFeedback feedback;
  RunOutcome outcome = RunOutcome::kCheckFailed;
  // Only RunError is expected; any other exception leaves the function and ends the process as a
  // crash.
  try {
    if (c.window) {
      testing::FakeSettings settings = WindowSettings(c, input, output);
      outcome = CreateNetwork(settings, feedback, RunMode::kWindow);
    } else {
      std::vector<std::string> p = {input,
                                    output,
                                    c.separator_word,
                                    std::to_string(c.first),
                                    std::to_string(c.second),
                                    std::to_string(c.value),
                                    std::to_string(c.ignore),
                                    std::to_string(c.mode),
                                    std::to_string(c.direction)};
      // The number stays readable in front, as in "2x", so a parser that stops at the first wrong
      // character would be caught.
      if (c.bad_parameter >= 0) p[static_cast<size_t>(c.bad_parameter)] += "x";
      CommandLineSettings settings(p);
      outcome = CreateNetwork(settings, feedback, RunMode::kCommandLine);
    }
  } catch (const RunError& e) {
    error = messages::ErrorText(e);
  }

  if (c.bad_parameter >= 0) {
    Check(error == "'" +
                       std::to_string(c.bad_parameter == 3   ? c.first
                                      : c.bad_parameter == 4 ? c.second
                                      : c.bad_parameter == 5 ? c.value
                                      : c.bad_parameter == 6 ? c.ignore
                                      : c.bad_parameter == 7 ? c.mode
                                                             : c.direction) +
                       "x' is not a valid integer value",
          "a bad parameter gives the conversion error");
    // Parameters must be refused before the output is touched. Convert has no rule for this case,
    // so the run ends here.
    Check(Listing() == std::set<std::string>{"in.csv"}, "a bad parameter changes no file");
    return 0;
  }
  Check(error.empty(), "no file operation fails");
  expected = Convert(c, table);
  if (!expected.file) {
    Check(outcome != RunOutcome::kWritten, "a run that must not write reports so");
    Check(!feedback.boxes.empty() && feedback.boxes.back() == expected.message, "the message");
    Check(Listing() == std::set<std::string>{"in.csv"}, "no output and no stray file");
    return 0;
  }
  Check(outcome == RunOutcome::kWritten, "the run writes");
  Check(Listing() == std::set<std::string>{"in.csv", "out.net"}, "the output and no stray file");
  std::ifstream in(output, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  const std::string file = content.str();
  // Runs before the byte comparison, so a malformed file is reported by the property it breaks;
  // apart from the edge count it does not depend on Convert.
  CheckProperties(file, c.mode == 2, c.direction == 1, expected.edges);
  Check(file == *expected.file, "the output equals the plain conversion's");
  return 0;
}
