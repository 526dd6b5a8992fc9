#include "engine/network_assembly.h"

#include "engine/byte_scan.h"
#include "engine/decimal.h"
#include "engine/field_splitter.h"
#include "engine/file_io.h"
#include "engine/messages.h"
#include "engine/progress.h"

namespace tabulink {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

void WriteVertexLine(BufferedWriter& out, uint64_t number, std::string_view label) {
  out.WriteNumber(number);
  out.Write(" \"");
  out.Write(label);
  out.Write("\"\r\n");
}

}  // namespace

void AssembleNetwork(const NetworkParts& parts, RunSettings& settings, RunFeedback& feedback) {
  const bool window = Interactive;
  if (window) feedback.SetStatusText(messages::kSaveFile);

  const uint64_t first_count = parts.first->size();
  const uint64_t second_count = parts.two_mode ? parts.second->size() : 0;
  const auto edge_count = static_cast<uint64_t>(parts.edges->count());
  const auto total = static_cast<int64_t>(edge_count + first_count + second_count);

  OutputFile output{std::string(Trim(parts.output_name))};
  BufferedWriter& out = output.writer();
  out.Write("*Vertices ");
  out.WriteNumber(first_count + second_count);
  if (parts.two_mode) {
    out.Put(' ');
    out.WriteNumber(first_count);
  }
  out.Write(kLineEnd);
  if (window) {
    feedback.AppendReportLine(messages::VerticesCreated(
        static_cast<int64_t>(first_count), static_cast<int64_t>(second_count), parts.two_mode));
  }

  ProgressSteps progress(window ? &feedback : nullptr, 50, total);
  int64_t line = 0;
  parts.first->ForEachVertex([&](uint32_t number, std::string_view label) {
    WriteVertexLine(out, number, label);
    progress.At(++line);
  });
  if (parts.two_mode) {
    parts.second->ForEachVertex([&](uint32_t number, std::string_view label) {
      WriteVertexLine(out, number + first_count, label);
      progress.At(++line);
    });
  }

  out.Write(settings.Undirected() ? "*Edges\r\n" : "*Arcs\r\n");

  const uint64_t shift = parts.two_mode ? first_count : 0;
  EdgeSpool::Reader edges = parts.edges->ReadBack();
  uint32_t from;
  uint32_t to;
  std::string_view further;
  constexpr size_t kShortText = 16;
  constexpr size_t kShortLine = 2 * kLongestNumber + 1 + kShortText + 2;
  while (edges.Next(from, to, further)) {
    if (further.size() <= kShortText) {
      // The usual line, written in place in one piece.
      char* const start = out.Space(kShortLine);
      char* p = start + PutDecimal(start, from);
      *p++ = ' ';
      p += PutDecimal(p, to + shift);
      CopyShort(p, further.data(), further.size());
      p += further.size();
      *p++ = '\r';
      *p++ = '\n';
      out.Wrote(static_cast<size_t>(p - start));
    } else {
      out.WriteNumber(from);
      out.Put(' ');
      out.WriteNumber(to + shift);
      out.Write(further);
      out.Write(kLineEnd);
    }
    progress.At(++line);
  }
  output.Commit();

  if (window) {
    feedback.SetStatusText(messages::kReady);
    feedback.SetProgress(100);
    feedback.AppendReportLine(messages::kFinishedReport);
    feedback.MessageBox(messages::kFinishedBox);
    feedback.SetProgress(0);
  }
}

}  // namespace tabulink
