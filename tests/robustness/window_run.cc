// Test driver: one conversion in window mode, as the main window runs it, with its settings given
// like the command line's nine parameters (empty cells and loops allowed). Message boxes go to
// standard output, the error box to standard error; exit status 0 when the file was written.
#include <iostream>
#include <string>
#include <vector>

#include "engine/conversion_run.h"
#include "engine/field_splitter.h"
#include "engine/messages.h"
#include "engine/numeric_parameter.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

class ParameterWindowSettings : public RunSettings {
 public:
  explicit ParameterWindowSettings(std::vector<std::string> p) : p_(std::move(p)) {
    p_.resize(9);
    const int32_t value = ToInteger(p_[5]);
    if (value == 0) format_.value = ValueKind::kConstantOne;
    if (value > 0) {
      format_.value = ValueKind::kField;
      format_.value_column = value;
    }
  }
  std::string InputFileName() override { return p_[0]; }
  std::string OutputFileName() override { return p_[1]; }
  std::string_view Separator() override { return SeparatorFromWord(p_[2]); }
  int64_t FirstColumn() override { return ToInteger(p_[3]); }
  int64_t SecondColumn() override { return ToInteger(p_[4]); }
  int64_t Mode() override { return ToInteger(p_[7]); }
  int64_t TopLinesToIgnore() override { return ToInteger(p_[6]); }
  const EdgeFormat& EdgeRecordFormat() override { return format_; }
  bool EmptyCellsAllowed() override { return true; }
  bool LoopsAllowed() override { return true; }
  bool Undirected() override { return ToInteger(p_[8]) == 1; }

 private:
  std::vector<std::string> p_;
  EdgeFormat format_;
};

class StreamFeedback : public RunFeedback {
 public:
  void AppendReportLine(std::string_view) override {}
  void SetStatusText(std::string_view) override {}
  void SetProgress(int) override {}
  void MessageBox(std::string_view text) override { std::cout << text << std::endl; }
  void ErrorBox(std::string_view message) override {
    std::cerr << messages::ErrorBoxText(message) << std::endl;
  }
};

}  // namespace
}  // namespace tabulink

int main(int argc, char** argv) {
  using namespace tabulink;
  Interactive = true;
  StreamFeedback feedback;
  try {
    ParameterWindowSettings settings(std::vector<std::string>(argv + 1, argv + argc));
    return CreateNetwork(settings, feedback) == RunOutcome::kWritten ? 0 : 1;
  } catch (const RunError& error) {
    feedback.ErrorBox(error.what());
    return 1;
  }
}
