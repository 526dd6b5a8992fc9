// SPDX-License-Identifier: MIT
// The settings of one run as plain values, read from a RunSettings at the moments the run takes
// them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/side_options.h"
#include "engine/table_layout.h"

namespace tabulink {

// The window reports every step and asks about empty cells and loops; the command line runs
// silently, replacing empty cells and keeping loops.
enum class RunMode { kWindow, kCommandLine };

// The value part of an edge record.
enum class ValueKind { kNone, kConstantOne, kField };

// One piece of line information: field `column` (0: none) between `prefix` and `suffix`.
struct LineInfoChoice {
  int64_t column = 0;
  std::string prefix;
  std::string suffix;
};

// What follows the two vertex numbers of an edge record.
struct EdgeFormat {
  ValueKind value = ValueKind::kNone;
  int64_t value_column = 0;  // for ValueKind::kField
  LineInfoChoice info1;
  LineInfoChoice info2;
};

// What happens to a row with an empty name (or weight) cell.
enum class EmptyPolicy {
  kReplace,  // the unknown vertices, an empty weight 0 (the window and the nine parameters)
  kError,    // the run stops at the row
  kDrop,     // the row is left out
};
// What happens to a row whose two cells name the same vertex (1-mode only).
enum class LoopPolicy { kKeep, kDrop, kError };
// What happens to rows with the same pair of vertices.
enum class DuplicatePolicy { kKeep, kSum, kCount, kMax };
// How the weight cells are read.
enum class WeightRule {
  kText,          // copied as they are
  kNumber,        // a number with a decimal point, written as read
  kDecimalComma,  // a number with a decimal comma, written with a decimal point
};

// A piece of the text appended to every edge line: `text`, or the cell of `column` when it is
// not 0.
struct TemplatePiece {
  std::string text;
  int64_t column = 0;
};

// The row rules of the named-option command line. The defaults are the window's and the nine
// parameters' rules, under which the row pass does none of this.
struct RowRules {
  bool active = false;    // false: the rules below are not looked at
  bool header = false;    // the first non-blank row after the top lines names the columns
  bool trim = false;      // blanks and tabs around a cell are dropped
  bool fold = true;       // names (vertices and loops) match regardless of the case of a to z
  bool sanitize = false;  // '"' in labels and appended cells becomes '\'', a line break a blank
  EmptyPolicy empty = EmptyPolicy::kReplace;
  LoopPolicy loops = LoopPolicy::kKeep;
  DuplicatePolicy duplicates = DuplicatePolicy::kKeep;
  WeightRule weights = WeightRule::kText;
  std::vector<TemplatePiece> append;      // after the value of every edge line; empty: nothing
  std::vector<std::string> column_names;  // the header, for messages
  // A data row with more fields than this stops the run (0: rows may have any number), or with
  // `ragged` is read by its first fields and counted; the layout must then split every field.
  int64_t row_width = 0;
  bool ragged = false;
  // The fields of the header (or the first row) that begin with a blank: a longer row with more
  // such fields than these seems to hold names with the delimiter in them ("Penn, William").
  int64_t header_blank_led = 0;
  // Why the header may be narrower than the rows: title lines above the table (TitleLinesText).
  std::string title_lines;
  // The rows are split at a delimiter (a text table): a row of one field is told as one that the
  // delimiter did not split.
  bool delimited = false;
  bool delimiter_given = false;  // the delimiter came from -d, for that advice
  // The header was read before these rows came (a range of the table read on its own): `header`
  // then only says that there is one.
  bool header_skipped = false;
  // The rows are a range of the table read apart: a name with a double quote ends it with
  // NeedsOnePass (row_pass.h).
  bool range = false;
};

// An edge name that its set's vertex table does not hold.
enum class UnknownPolicy {
  kError,  // the run stops at the first such row and says how many more names there are
  kAdd,    // the name becomes a vertex after the table's
  kDrop,   // the row is left out
};

// A vertex without coordinates while others have them.
enum class MissingCoordinates {
  kError,   // the run stops at its line
  kCenter,  // it is put at 0.5 on every axis
};

// The columns of one vertex table, by number from 1 (0: none).
struct VertexColumns {
  std::string name;  // names the table in errors
  int64_t key = 1;   // matched with the edge table's names, trimmed and folded as they are
  int64_t label = 0;
  int64_t x = 0;
  int64_t y = 0;
  int64_t z = 0;
  std::vector<TemplatePiece> append;  // after the label and the coordinates
  std::vector<std::string> header;    // for messages; the table's own when it is read
  // A row with more fields than this stops the run (0: rows may have any number).
  int64_t row_width = 0;
};

struct VertexOptions {
  // tables[0] describes the vertices of the first cells (every vertex in 1-mode), tables[1] the
  // second set of a 2-mode network.
  bool active[2] = {false, false};
  VertexColumns tables[2];
  UnknownPolicy unknown = UnknownPolicy::kError;
  bool scale = true;  // coordinates scaled linearly into [0, 1] per axis
  MissingCoordinates missing_xy = MissingCoordinates::kError;

  bool any() const { return active[0] || active[1]; }
  bool coordinates() const { return tables[0].x > 0 || tables[1].x > 0; }
};

struct RelationOptions {
  int64_t column = 0;  // the edge table's column whose values are the relations; 0: one relation
  bool split = false;  // one network per relation instead of one multi-relational network
};

// Two vertices of one set whose lines carry the same label: Pajek tells them apart by number, but
// programs that read vertices by label merge them.
struct LabelTwice {
  std::string label;
  uint64_t vertices[2] = {0, 0};  // the first such pair's numbers in the network
  // Where each comes from: its vertex table's name and row's line, or (an empty name) the edge
  // table's line where its name first appears.
  std::string files[2];
  int64_t lines[2] = {0, 0};
  int64_t more = 0;  // the other vertices whose label an earlier vertex of their set has
};

// A name with an invisible format character (name_watch.h) beside a vertex of its set named as
// it is without the character: two labels that look the same.
struct LookAlike {
  std::string name;     // with the invisible characters written as <U+XXXX>
  std::string partner;  // the other vertex's name
  uint32_t character = 0;
  uint64_t vertices[2] = {0, 0};  // the numbers in the network: the name's, the partner's
  int64_t lines[2] = {0, 0};      // where each was first named; 0: the partner's line is unknown
  int64_t more = 0;               // further such pairs
};

// What the row rules did, for the summary.
struct RowCounts {
  int64_t rows = 0;  // data rows read (not the header, not blank rows)
  int64_t dropped_empty = 0;
  int64_t dropped_loops = 0;
  int64_t merged = 0;          // rows merged into the edge of an earlier row
  int64_t labels_changed = 0;  // vertex labels and appended cells that sanitizing changed
  bool header_read = false;    // a header row was there
  int64_t dropped_unknown = 0;  // rows with a name that its vertex table does not hold
  // Rows longer than the header read by their first fields (--ragged): how many, the line of the
  // first, and the name with the delimiter in it that the first seems to hold (or empty).
  int64_t ragged = 0;
  int64_t first_ragged_line = 0;
  std::string ragged_name;
};

// How many threads a run takes and how its table is cut (scheduler.h, range_splitter.h). Only a
// regular file read as it is, in command-line mode, without side files, vertex tables or
// relations, is read on several threads; everything else takes the one-thread pass.
struct ThreadOptions {
  // 0: TABULINK_THREADS, or else as many as the machine runs at once; 1: the one-thread pass.
  int count = 0;
  // About how long a range is; 0: the table shared evenly among the threads.
  uint64_t range_size = 0;
  // Smaller inputs take one thread.
  uint64_t smallest_input = uint64_t{4} << 20;
  // For the benchmark: told the name of each phase of a run on threads as it ends ("split",
  // "read", "merge", "measure", "vertices", "edges", "commit"). Nothing depends on it.
  std::function<void(std::string_view)> phase_done;
};

struct RunOptions {
  RunMode mode = RunMode::kCommandLine;
  std::string input_path;   // trimmed
  std::string output_name;  // as given, untrimmed
  int64_t top_lines = 0;
  int64_t first_column = 1;
  int64_t second_column = 2;
  bool two_mode = false;
  bool undirected = true;  // known before the row pass only under active row rules (merging)
  EdgeFormat format;
  TableLayout layout;  // its max_fields is the highest field the columns above need
  SideOptions side;    // none by default: the network file alone
  RowRules rules;
  VertexOptions vertices;  // under active row rules only
  RelationOptions relations;
  ThreadOptions threads;
};

}  // namespace tabulink
