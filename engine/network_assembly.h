// The last phase of a run: writes the Pajek network file from the dictionaries and the edge
// records.
#pragma once

#include <cstdint>
#include <string>

#include "engine/conversion_run.h"
#include "engine/edge_spool.h"
#include "engine/run_feedback.h"
#include "engine/vertex_dictionary.h"

namespace tabulink {

struct NetworkParts {
  std::string output_name;  // as the run took it, untrimmed
  bool two_mode = false;
  const VertexDictionary* first = nullptr;
  const VertexDictionary* second = nullptr;  // 2-mode only
  EdgeSpool* edges = nullptr;
};

// Writes "*Vertices", the vertex lines (second-mode numbers after the first mode), "*Edges" or
// "*Arcs" as `settings.Undirected()` says when that line is due, and the edge lines, each ended by
// CR LF, replacing the output file only once it is complete. In window mode it reports "Save file
// ...", the vertex count, the progress, "Finished." and the message box "Finished!".
void AssembleNetwork(const NetworkParts& parts, RunSettings& settings, RunFeedback& feedback);

}  // namespace tabulink
