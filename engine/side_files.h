// SPDX-License-Identifier: MIT
// Side files: the values that the row pass collects for every new vertex (SideRecords), the names
// of the files beside the network, and their lines (Pajek partitions, vectors, project sections).
// The run writes them in conversion_run.cc, all in one OutputGroup with the network file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/buffered_writer.h"
#include "engine/network_writer.h"
#include "engine/numbering.h"
#include "engine/side_options.h"

namespace tabulink {

// A column's name made fit to be part of a file name on every common file system: control
// characters and / \ : * ? " < > | become "_", blanks and dots at either end are dropped, and the
// result is cut to at most 64 bytes without splitting a UTF-8 character; "_" when nothing is left.
std::string SafeFileName(std::string_view name);

// The output name without its ".net" (any letter case), where it has one: what the names of its
// side files and its project file start with.
std::string_view WithoutNetExtension(std::string_view output);

// The files of the requests beside the network output `output` (the trimmed output name): "OUT.net"
// (or any name without ".net", taken whole) gives "OUT.NAME.clu" for a partition, "OUT.NAME.vec"
// for a vector and "OUT.modes.clu" for the mode partition, NAME made safe. A name that an earlier
// request took already (letter case aside) gets "-2", "-3", ... before its extension.
std::vector<std::string> SideFileNames(std::string_view output,
                                       const std::vector<SideRequest>& requests);

// The networks of split relations beside the output `output`: "OUT.net" gives "OUT.VALUE.net" for
// every relation's value, made safe and numbered as SideFileNames numbers its names.
std::vector<std::string> RelationFileNames(std::string_view output,
                                           const std::vector<std::string>& relations);
// Every file a run writes, in the order they are opened: the project file, or the network
// `output` (or the networks of the split `relations`, RelationFileNames) and its side files
// (SideFileNames), then the legend table when asked for. With `trim`, the names given are trimmed
// first, as the run opens them.
std::vector<std::string> RunOutputNames(std::string_view output, const SideOptions& side,
                                        bool trim, const std::vector<std::string>& relations = {});

// The network's name in a project file: the base name of `path` without its extension.
std::string ProjectNetworkName(std::string_view path);

// The values of the requested partitions and vectors, collected from the row pass.
class SideRecords : public VertexObserver {
 public:
  // `input_name` names the input in errors.
  SideRecords(const SideOptions& options, bool two_mode, std::string input_name);
  ~SideRecords() override;
  SideRecords(const SideRecords&) = delete;
  SideRecords& operator=(const SideRecords&) = delete;

  // The fields the requests need; empty when none takes a column (only mode partitions).
  const std::vector<int64_t>& Columns() const override { return columns_; }
  // Throws the NotANumberError of a vector value that is no number.
  void NewVertex(bool second_set, uint32_t number, bool by_second_cell,
                 const std::string_view* values, int64_t line) override;

  // Adds the values of `part`, the side records of the same requests for a later part of the input
  // numbered apart: each of its vertices that the maps (VertexDictionary::AddAll's, first_map for
  // the first set, second_map for a 2-mode network's second; a number of 0 for none) make a new
  // vertex here takes its value from `part`, in the order the part's rows created them (the sets
  // of a 2-mode network mixed, as in one pass); a vertex met before keeps its own.
  void AddAll(const SideRecords& part, const std::vector<uint32_t>& first_map,
              const std::vector<uint32_t>* second_map);

  // "*Vertices n" and one value a line for request `index` (in the order of the options), in
  // vertex-number order: the second set of a 2-mode network after the first. The counts are the
  // network's.
  void WriteValues(size_t index, NetworkWriter& out, uint32_t first_count,
                   uint32_t second_count) const;
  // The sections of a project file that follow the network's lines: for each request, an empty
  // line, "*Partition NAME" or "*Vector NAME", and its values.
  void WriteProjectSections(NetworkWriter& out, uint32_t first_count, uint32_t second_count) const;
  // The partitions with text classes, in the order requested.
  std::vector<SideLegend> Legends() const;

 private:
  struct Record;

  bool two_mode_;
  std::string input_name_;
  DecimalMark mark_;
  std::vector<int64_t> columns_;
  std::vector<std::unique_ptr<Record>> records_;
  uint32_t created_[2] = {0, 0};     // the vertices of each set
  std::vector<bool> created_sets_;  // 2-mode: each vertex's set, in the order created
};

// The legends as a table: for each, a head line "class", TAB, the partition's name, then a line
// "k", TAB, text for every class k (control characters in names and texts written as blanks); an
// empty line between two legends.
void WriteLegendTable(const std::vector<SideLegend>& legends, BufferedWriter& out);

}  // namespace tabulink
