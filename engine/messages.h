// SPDX-License-Identifier: MIT
// Every text that the engine shows the user, in one place so that tests compare them exactly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run_options.h"
#include "engine/side_options.h"
#include "engine/table_preview.h"

namespace tabulink {
class RunError;
struct RowCounts;
struct SeparatorCandidate;
struct SeparatorDetection;
}  // namespace tabulink

namespace tabulink::messages {

inline constexpr std::string_view kApplicationTitle = "Tabulink";

// Report lines, status texts and message boxes of a conversion run.
inline constexpr std::string_view kRunStart = " ";
inline constexpr std::string_view kCreatingOneMode = "Creating 1-mode network...";
inline constexpr std::string_view kCreatingTwoMode = "Creating 2-mode network...";
inline constexpr std::string_view kAnalyseFile = "Analyse file ...";
inline constexpr std::string_view kInputFileMissing = "Error: Input file does not exist!";
inline constexpr std::string_view kNoOutputFile = "Error: No output file selected!";
inline constexpr std::string_view kOutputIsInput = "Error: The output file is the input file!";
inline constexpr std::string_view kOutputIsVertexTable =
    "Error: The output file is the vertex table!";
inline constexpr std::string_view kNoSeparator = "Error: No seperator selected!";
inline constexpr std::string_view kCreateNetwork = "Create network ...";
inline constexpr std::string_view kNoNetFileCreated = "-> No .net file created!";
inline constexpr std::string_view kReady = "Ready";
inline constexpr std::string_view kSaveFile = "Save file ...";
inline constexpr std::string_view kFinishedReport = "Finished.";
inline constexpr std::string_view kFinishedBox = "Finished!";

// Messages of the column preview.
inline constexpr std::string_view kPreviewInputMissing = "Error: The input file does not exist!";
inline constexpr std::string_view kPreviewInputEmpty = "Error: The input file is empty!";

// The names that stand in for empty cells.
inline constexpr std::string_view kUnknown = "***UNKNOWN***";
inline constexpr std::string_view kUnknown1 = "***UNKNOWN1***";
inline constexpr std::string_view kUnknown2 = "***UNKNOWN2***";

inline constexpr std::string_view kOutOfMemory = "Out of memory";
// The limits of the vertex dictionary.
inline constexpr std::string_view kTooManyVertices =
    "Too many vertices: a network holds at most 4294967295 in each vertex set";
inline constexpr std::string_view kNameTooLong =
    "A name is too long: names may have at most 4294967295 bytes";
inline constexpr std::string_view kDamagedTemporary = "I/O error: damaged temporary file";
inline constexpr std::string_view kUnclosedQuote =
    "unclosed quote: the quoted field that starts here never ends";
// What a failure after some outputs of a group were put in place adds to the error's text.
inline constexpr std::string_view kUndoComplete =
    "; the files written before it were put back as they were";
inline constexpr std::string_view kUndoIncomplete = "; these files could not be put back: ";
// The project file's section that holds the 2-mode split, and the side file named after it.
inline constexpr std::string_view kModesName = "modes";
// The head of a legend table's class column.
inline constexpr std::string_view kLegendClass = "class";
// The row rules of the named-option command line. `column` is "2" or, with a header, "2 (name)".
std::string ColumnText(int64_t column, const std::vector<std::string>& header);
std::string EmptyCellText(std::string_view column, std::string_view error_value = {});
// Under --empty=keep: a weight cell that held an error value, which is no weight of 0.
std::string ErrorWeightText(std::string_view column, std::string_view error_value);
// An empty cell of a workbook inside the merged cells `range` ("A2:A3"), whose value is in the
// range's top-left cell.
std::string MergedCellText(std::string_view column, std::string_view range);
std::string LoopText(std::string_view first, std::string_view second);
std::string BadWeightText(std::string_view weight, std::string_view column, bool decimal_comma);
// A weight copied by --weights=text that holds a blank, which would split it on the edge line.
std::string SplitTextWeightText(std::string_view weight, std::string_view column);
// --duplicates=sum: the row whose weight `weight` took its pair's sum beyond the range of a double.
std::string SumBeyondRangeText(std::string_view weight);
std::string BadVectorText(std::string_view value, std::string_view column, bool decimal_comma);
// Vertex tables and relations. `column` as ColumnText gives it.
std::string EmptyKeyText(std::string_view column);
std::string KeyTwiceText(std::string_view key, int64_t first_line, int64_t line);
// `more`: how many other names the vertex table lacks.
std::string UnknownNameText(std::string_view name, std::string_view table, int64_t more);
std::string BadCoordinateText(std::string_view value, std::string_view column, bool decimal_comma);
std::string PartialCoordinatesText(std::string_view given, std::string_view empty);
std::string NoCoordinatesText(std::string_view vertex, bool in_table);
// Vertices `first` and `second` (numbers in the network) of one set with the same label, from
// the rows or lines named by the files and lines; `more` other vertices repeat a label. The text
// after "tabulink: ": "nodes.csv:5: warning: vertices 1 and 5 are both labelled 'Ann Lee' ...".
std::string LabelTwiceWarning(std::string_view label, uint64_t first, std::string_view first_file,
                              int64_t first_line, uint64_t second, std::string_view second_file,
                              int64_t second_line, int64_t more);
// A name that holds the control character `character`, shown as NameWatch::Shown gives it.
std::string ControlInNameText(std::string_view shown, uint32_t character);
// The text after "tabulink: " of the warning of two names that look alike, `file` the table's.
std::string LookAlikeWarning(std::string_view file, const LookAlike& pair);
inline constexpr std::string_view kEmptyVertexTable =
    "the vertex table is empty; it needs a header row naming its columns, then a row a vertex";
inline constexpr std::string_view kNoRelation =
    "every row was dropped, so there is no relation to write a network for";

// A table error's text as it applies to a vertex table: its advice names --vertex-delimiter and
// --vertex-encoding where the edge table's names -d and --encoding.
std::string ForVertexTable(std::string_view text);

// Usage errors of the vertex-table and relation options.
std::string NeedsVertices(std::string_view option);
inline constexpr std::string_view kVertices2NeedsTwoMode =
    "--vertices2 describes the second set of a 2-mode network; give --two-mode";
inline constexpr std::string_view kCoordinatesNeedXAndY =
    "coordinates need --x COL and --y COL (and --z COL only with both)";
inline constexpr std::string_view kScaleNeedsCoordinates =
    "--no-scale and --missing-xy need --x COL and --y COL";
inline constexpr std::string_view kVertexTableNeedsAName =
    "a vertex table is read from a file; give its name";
inline constexpr std::string_view kSplitNeedsRelation = "--split-relations needs --relation COL";
inline constexpr std::string_view kSplitNeedsAFile =
    "--split-relations names a network after -o OUT.net for every relation; give -o FILE or "
    "--project FILE";
// Added to a column error of the --vertices2 table `table`; `shared`: COL named both tables'.
std::string InSecondVertexTable(std::string_view table, bool shared);
inline constexpr std::string_view kSecondColumnNeedsVertices2 =
    " names a column of --vertices2 with COL2, which is not given";
// What --inspect says of the join of the edge names with the vertex tables.
inline constexpr std::string_view kVertexTableHead = "vertex table ";
inline constexpr std::string_view kJoinKeysWithEdges = " vertex-table keys have edges";
inline constexpr std::string_view kJoinKeysWithoutEdges = "  keys without edges: ";
inline constexpr std::string_view kJoinNamesMissing = "  edge names not in the vertex table: ";

// Why a workbook cannot be read: the text after "FILE: ".
// "damaged workbook: WHAT"
std::string WorkbookDamaged(std::string_view what);
// A part that unpacks to more bytes than the archive's directory says it holds.
std::string WorkbookBomb(std::string_view part, uint64_t declared);
// A part name that leads out of the archive ("../x", "/x", "C:x").
std::string WorkbookPathOutside(std::string_view name);
// A part packed by a method other than stored or deflated.
std::string WorkbookMethod(std::string_view part, int method);
// A part that the workbook must have.
std::string WorkbookMissingPart(std::string_view part);
// A part that is no XML of the kind its format has; `what` says where it broke.
std::string WorkbookBadXml(std::string_view part, std::string_view what);
inline constexpr std::string_view kWorkbookEncrypted =
    "the workbook is encrypted; save it again without a password";
inline constexpr std::string_view kWorkbookCompound =
    "an encrypted workbook or an old binary spreadsheet (.xls); save it as .xlsx without a "
    "password, or as .ods";
inline constexpr std::string_view kWorkbookZip64 =
    "the workbook's zip archive needs ZIP64 (over 4 GB or over 65535 parts), which is not read";
inline constexpr std::string_view kNotAWorkbook =
    "a zip archive, but neither an .xlsx workbook (no xl/workbook.xml) nor an .ods spreadsheet "
    "(no OpenDocument spreadsheet mimetype)";
inline constexpr std::string_view kWorkbookNoSheets = "the workbook has no sheet";
// A build that unpacks no deflated parts (the browser page's).
inline constexpr std::string_view kWorkbookNotUnpacked =
    "this build of Tabulink does not unpack workbooks; convert it with the Tabulink program, or "
    "save the sheet as CSV";
// A sheet beyond the limits of the spreadsheet programs.
std::string WorkbookTooLarge(std::string_view what, uint64_t limit);
// A formula cell (B7) saved without its value, at the row of the cell.
std::string FormulaWithoutValue(std::string_view cell);
// Why a row (`row`, its one field) is one field: the delimiter, and the candidate that would split
// it.
// `given`: the delimiter came from -d.
std::string OneFieldText(std::string_view row, std::string_view separator, bool given = false);
// "this row has one field: " and OneFieldText.
std::string OneFieldRowText(std::string_view row, std::string_view separator, bool given = false);
// A data row with `fields` fields where the header (or without one the first row) has `width`;
// `name`: the name with the delimiter in it that the row seems to hold (DelimiterInName), if any.
// `title`: TitleLinesText of the rows read ahead, when they look like title lines above the table.
// `extra_empty`: the row's fields past `width` are all empty (a delimiter at the row's end).
std::string RaggedRowText(int64_t fields, int64_t width, bool header, std::string_view name = {},
                          std::string_view title = {}, bool extra_empty = false);
// Two names, `first` at `first_line` and `second` at the line of the error, that labels would
// write alike: a label cannot hold a double quote or a line break.
// `first_table`: the vertex table that holds `first` as a key, when it is one.
std::string LabelClashText(std::string_view first, int64_t first_line, std::string_view second,
                           std::string_view first_table = {});
// Two values of the relation column, `first` at `first_line` and `second` at the line of the
// error, that sanitizing writes as one relation name.
std::string RelationClashText(std::string_view first, int64_t first_line, std::string_view second);
// A data row at `line` equal to the header.
std::string RepeatedHeaderText(int64_t line);
// A name that holds the bytes of U+FEFF (shown as <U+FEFF>).
std::string ByteOrderMarkInNameText(std::string_view name);
// A quoted cell (`cell`, as the table spells it) with text after its closing quote.
std::string TextAfterQuoteText(std::string_view cell);
// An empty cell of `column` that the template of `option` (--append, --vertex-append) writes.
std::string EmptyAppendedText(std::string_view column, std::string_view error_value,
                              std::string_view option);
// A template of `option` that holds a line break or another control character (shown escaped).
std::string TemplateControlText(std::string_view text, std::string_view option);
// A header row `row` (its cells joined by the delimiter) of numbers only, above rows whose names
// are numbers too: a header, or the first edge? `line` is the row's.
std::string NumericHeaderText(std::string_view row, int64_t line);
// The header's cell `cell` in weight column `column` (given by number) is a number, as the weights
// below it are: a header, or the first edge?
// `by_name`: -w CELL would name the column (CELL is no column number).
std::string NumericWeightHeaderText(int64_t column, std::string_view cell, bool by_name);
// A run under the row rules that would write a network without edges: why.
std::string NothingToConvertText(const RowCounts& counts);

// The text encodings of the named-option command line. `bytes` are the raw bytes at the fault.
std::string NotUtf8Text(std::string_view bytes);
enum class NulKind { kUtf16Le, kUtf16Be, kBinary };
std::string NulByteText(NulKind kind);
std::string UndefinedByteText(unsigned char byte, std::string_view encoding);
std::string NoCodePageText(std::string_view encoding);
// A byte that `encoding` (latin1) reads as a C1 control character.
std::string C1ControlText(unsigned char byte, std::string_view encoding);
// A UTF-16 surrogate without its other half: `high` (0 when the fault is a low surrogate alone)
// and the code unit `unit` that came instead of its low half, or the lone low surrogate.
std::string LoneSurrogateText(uint32_t high, uint32_t unit);
// UTF-16 that ends inside a character: an odd `size` in bytes, or a last code unit `high` that is
// the first half of a surrogate pair (0: none).
std::string TruncatedUtf16Text(uint64_t size, uint32_t high);
// The input's byte order mark says `marked` (an --encoding name), where --encoding said another.
std::string ContradictedMarkText(std::string_view marked);
// The name of a delimiter in messages and --inspect: "tab", "comma", ..., or the character quoted.
std::string DelimiterName(std::string_view separator);
// Why the delimiter could not be detected: `qualified` are the candidates that split every row
// looked at alike, each with its number of fields; none, or two and more.
// With title lines found (`title.skip` > 0) and no candidate qualified, the advice is --skip.
// With rows that differ only by empty cells at their ends (`trailing.line` > 0), the advice is
// TrailingDelimitersText.
std::string NoDelimiterText(const std::vector<SeparatorCandidate>& qualified,
                            const TitleLines& title = {}, std::string_view title_separator = {},
                            const TrailingDelimiters& trailing = {});
// Rows that differ from the first row only by empty cells at their ends, and what reads them.
std::string TrailingDelimitersText(const TrailingDelimiters& trailing);
// Title lines above the table, and --skip: "the first row has 1 field and the 3 rows below it 3
// with comma: a title above the table? use --skip 2".
std::string TitleLinesText(const TitleLines& title, std::string_view separator = {});
// The delimiter in the summary line: "delimiter ',' detected", "delimiter tab from -d".
// "delimiter ';' from the sep= line" when the table's first line named it.
std::string SummaryDelimiterText(std::string_view separator, bool detected,
                                 bool from_sep_line = false);
// Why the delimiter was chosen, for --inspect.
std::string DetectedText(const SeparatorDetection& detection);

// The named-option command line: its usage errors (each then followed by kTryHelp), --inspect and
// the summary line. `Quoted` puts a text the user gave in apostrophes.
inline constexpr std::string_view kProgram = "tabulink: ";
inline constexpr std::string_view kTryHelp = "Try 'tabulink --help' for more information.\n";
std::string Quoted(std::string_view text);
std::string InvalidDelimiter(std::string_view value);
std::string InvalidNumberFor(std::string_view value, std::string_view option);
// "invalid number '0' for '--threads'; give a number of threads from 1 to 256"
std::string InvalidThreadCount(std::string_view value, std::string_view option);
std::string InvalidArgument(std::string_view value, std::string_view option,
                            const std::vector<std::string_view>& valid);
inline constexpr std::string_view kModePartitionNeedsTwoMode =
    "--mode-partition needs --two-mode (a 1-mode network has one vertex set)";
inline constexpr std::string_view kMissingNeedsSideFiles =
    "--missing needs --partition or --vector";
std::string InvalidMissingClass(std::string_view value);
inline constexpr std::string_view kLegendNeedsPartition = "--legend needs --partition";
inline constexpr std::string_view kProjectAndOutput =
    "--project=FILE and -o both say where the network goes; give one of them";
inline constexpr std::string_view kSideFilesNeedAFile =
    "side files are named after the network file; with the network on standard output give -o "
    "FILE or --project FILE";
inline constexpr std::string_view kLegendNeedsAName =
    "--legend needs a file name (the legend is not written to standard output)";
inline constexpr std::string_view kProjectNeedsAName =
    "--project= needs a file name (the project file is not written to standard output)";
std::string ExtraOperand(std::string_view text);
std::string UnrecognizedOption(std::string_view text);
std::string OptionTakesNoArgument(std::string_view name);
std::string OptionNeedsArgument(std::string_view name);
std::string InvalidShortOption(char option);
std::string ShortOptionNeedsArgument(char option);
inline constexpr std::string_view kMissingInput =
    "missing INPUT (a table file, or - for standard input)";
inline constexpr std::string_view kDecimalCommaAndTextWeights =
    "--decimal-comma reads weights as numbers; it cannot go with --weights=text";
inline constexpr std::string_view kMergingNeedsWeights =
    "--duplicates=sum and --duplicates=max need -w with checked weights";
// Column errors end with the list of the header's columns (ColumnList); without a header, the
// first row's `width` when known (not 0).
std::string ColumnList(const std::vector<std::string>& header, bool have_header,
                       int64_t width = 0);
// A name that `columns` all have.
std::string ColumnNamedTwice(std::string_view value, std::string_view option,
                             const std::vector<int64_t>& columns);
// A number that is column `number` and the name of column `named`.
std::string NumberAndName(std::string_view value, std::string_view option, int64_t number,
                          int64_t named);
// A sheet's name and size, for a list of sheets to choose from.
struct SheetSizeText {
  std::string name;
  int64_t rows = 0;
  size_t columns = 0;
  bool hidden = false;
};
// "pick the sheet with --sheet: 1 'Names' (3 rows, 1 column), 2 'Edges' (4 rows, 4 columns)",
// hidden sheets marked so.
std::string PickSheetText(std::string_view sheet_option, const std::vector<SheetSizeText>& sheets);
// A column past the one column of sheet `sheet`, with the workbook's sheets to pick another by
// `sheet_option`.
std::string PastOneColumnSheet(std::string_view value, std::string_view option,
                               std::string_view sheet, std::string_view sheet_option,
                               const std::vector<SheetSizeText>& sheets);
// A number past the table's `width`; with a width of 1 and a `separator` (a text table), why
// (`whole_row` and its `separator`).
// `title`, when not empty, says why instead (TitleLinesText).
std::string PastLastColumn(std::string_view value, std::string_view option, int64_t width,
                           std::string_view whole_row, std::string_view separator,
                           std::string_view title = {}, bool separator_given = false);
std::string InvalidColumn(std::string_view value, std::string_view option);
// --source and --target naming one column (`column` as ColumnText gives it).
std::string SameSourceAndTarget(std::string_view column);
// Name column `column` is empty in the header (`header`) and in the `rows` rows read ahead: the
// names lie elsewhere; `names`, when two, the first columns with cells.
std::string EmptyNameColumnText(int64_t column, bool header, size_t rows,
                                const std::vector<int64_t>& names);
std::string ColumnNameWithoutHeader(std::string_view value, std::string_view option);
std::string UnknownColumn(std::string_view value, std::string_view option, bool ambiguous);
std::string UnmatchedBrace(char brace, std::string_view text,
                           std::string_view option = "--append");
std::string InvalidColumnPair(std::string_view value, std::string_view option);
// Two outputs that are one file, each with the option that names it ("-o", "--partition c",
// "--legend").
std::string OutputsClash(std::string_view first, std::string_view first_option,
                         std::string_view second, std::string_view second_option);
// An output other than the network that is a table the run reads: `table` says which ("the input
// table 't.csv'"); `rename` is the option that gives the output another name.
std::string OutputIsTable(std::string_view file, std::string_view option, std::string_view table,
                          std::string_view rename);
// What an output's or a table's name leads to, after "tabulink: NAME: ".
inline constexpr std::string_view kFolderNotTable = "is a folder, not a table";
std::string OutputIsFolder(std::string_view rename);
// An output name of blanks alone.
std::string BlankOutputName(std::string_view option);
std::string FolderMissing(std::string_view folder);
std::string NotAFolder(std::string_view folder);
std::string FolderRefusesFiles(std::string_view folder);
// A write to a pipe whose reader had gone, after "tabulink: NAME: ".
inline constexpr std::string_view kPipeClosed =
    "the pipe was closed by its reader before everything was written";
// --help, --version or --inspect could not write all of their text.
inline constexpr std::string_view kStandardOutputFailed =
    "writing to standard output failed; the text there is incomplete";
// --inspect: "delimiter: comma (detected)", "quotes: csv", "columns: 3 (names from the header)".
std::string InspectDelimiter(std::string_view separator, bool detected,
                             bool from_sep_line = false);
// A -d that differs from the delimiter that the table's first line "sep=X" names.
std::string SepLineClash(std::string_view sep_line, std::string_view option);
// "why: ..." below a detected delimiter.
std::string InspectWhy(std::string_view why);
std::string InspectQuotes(std::string_view rule);
std::string InspectColumns(size_t columns, bool header);
// "note: ..." below the columns: what the run would refuse or cut.
std::string InspectNote(std::string_view note);
// --inspect of a workbook: "  1  Edges  8 rows with text, 5 columns (the last is row 11)" for
// sheet `number`, and "sheet: Edges" for the one read.
std::string InspectSheet(size_t number, std::string_view name, int64_t rows, int64_t last_row,
                         size_t columns, bool hidden = false);
std::string InspectChosenSheet(std::string_view name);
// A sheet's name, and whether the workbook hides it, for a list of sheets.
struct SheetNameText {
  std::string name;
  bool hidden = false;
};
// Workbooks on the named-option command line: a sheet that `file` lacks, with its sheets; a first
// sheet that is hidden, when no sheet is chosen by `option`; digits that are the number of sheet
// `number` and the name of sheet `named`; an option for text tables given for a workbook;
// --sheet given for a text table.
std::string UnknownSheetText(std::string_view wanted, std::string_view file,
                             const std::vector<SheetNameText>& sheets);
std::string FirstSheetHiddenText(std::string_view file, std::string_view option,
                                 const std::vector<SheetNameText>& sheets);
std::string AmbiguousSheetText(std::string_view value, std::string_view option, size_t number,
                               std::string_view numbered, size_t named);
std::string OptionForTextTables(std::string_view option, std::string_view file,
                                std::string_view what);
std::string SheetOfTextTable(std::string_view option, std::string_view file);
// The summary line after "tabulink: ": "5 vertices, 5 edges from 5 rows; 1 dropped (1 loop); ...",
// the legends of text partitions and the side files written.
// What vertex tables and relations add to the summary: the vertices without edges, the relations
// in order, and whether they were written as networks of their own (then listed with the files).
struct JoinSummary {
  uint64_t without_edges = 0;
  std::vector<std::string> relations;
  bool split = false;
};
// `delimiter`, when given, follows the rows: " (delimiter ',' detected)"; for a workbook's sheet,
// the empty rows it skipped.
std::string SummaryText(uint64_t first_count, uint64_t second_count, bool two_mode, bool directed,
                        int64_t edges, const RowCounts& counts, const SideSummary& side,
                        std::string_view delimiter = {}, int64_t empty_rows = 0,
                        const JoinSummary& join = {});
// A partition's legend for the summary: "partition NAME: 1 Physics, 2 Maths".
std::string LegendText(const SideLegend& legend);

// How errors name the two files that have no name of their own.
inline constexpr std::string_view kStandardOutput = "standard output";
inline constexpr std::string_view kStandardInput = "standard input";
std::string TemporaryFileIn(std::string_view folder);

// The error of a TABULINK_THREADS that is no thread count.
std::string BadThreadCount(std::string_view value);

// "N lines in the text file"
std::string LinesInTextFile(int64_t count);
// "Info: Dataset contains an empty cell! (row number N: first second)", and the Error and loop
// forms.
std::string EmptyCellInfo(int64_t row, std::string_view first, std::string_view second);
std::string EmptyCellError(int64_t row, std::string_view first, std::string_view second);
std::string LoopInfo(int64_t row, std::string_view first, std::string_view second);
std::string LoopError(int64_t row, std::string_view first, std::string_view second);

// A window run's warnings, after "Finished.": rows that other programs may read otherwise than
// this run wrote them. "Warning: Separator inside quotes! (row number 2: "Lee, Ann")"
std::string QuotedSeparatorWarning(int64_t row, std::string_view quoted);
// "Warning: Line value is not a number! (row number 3: N/A)"
std::string ValueNotANumberWarning(int64_t row, std::string_view value);
// The rows of a kind beyond those listed: "... and 5 more such rows".
std::string MoreWarningRows(int64_t rows);
inline constexpr std::string_view kQuotedSeparatorHint =
    "  The quotes were removed and such a name was split at the separator. The command line's "
    "named options read such tables as CSV: tabulink TABLE -o NETWORK";
inline constexpr std::string_view kValueNotANumberHint =
    "  Such values were written as they stand: most readers will refuse the file.";
// The last report line: "3 warnings." ("1 warning.").
std::string WarningCount(int64_t count);
// The box in place of "Finished!": "Finished with 3 warnings!" ("Finished with 1 warning!").
std::string FinishedWithWarnings(int64_t count);
// "4 vertices created." or "4 vertices created. 1st mode: 2, 2nd mode: 2"
std::string VerticesCreated(int64_t first_mode, int64_t second_mode, bool two_mode);
// "'%s' is not a valid integer value"
std::string NotAValidInteger(std::string_view text);
// "'%s' is not a valid number (FILE, line N)"
std::string NotAValidNumber(std::string_view text, std::string_view file, int64_t line);
// The text of a failed file operation for an errno value.
std::string IoErrorText(int errno_value);
// What the user reads for `error`: "Disk full (out.net)", "'x' is not a valid integer value",
// "Out of memory", ... The file is named as `shown_file` when given (the window shows names in its
// own encoding), else as the error holds it.
std::string ErrorText(const RunError& error);
std::string ErrorText(const RunError& error, std::string_view shown_file);
// What the error box shows for `message`: a full stop is added when its last byte comes after '.'.
std::string ErrorBoxText(std::string_view message);

}  // namespace tabulink::messages
