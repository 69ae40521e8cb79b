// talvo train: trains a network file on a data file and writes the result.
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "app/talvo/exit_status.h"
#include "app/talvo/output_buffer.h"
#include "app/talvo/requests.h"
#include "app/talvo/training_progress.h"
#include "talvo/files.h"
#include "talvo/number_text.h"
#include "talvo/training.h"

namespace talvo::cli {
namespace {

// Why training stopped and the errors of the network it leaves.
std::string SummaryText(const TrainingResult& result) {
  std::string text = std::string(StopReasonText(result.reason)) + " after " +
                     std::to_string(result.epochs) + " epoch" + (result.epochs == 1 ? "" : "s") +
                     "\ntraining error " + ShortestText(result.trainingError);
  if (!std::isnan(result.validationError)) {
    text += ", validation error " + ShortestText(result.validationError);
  }
  return text + "\n";
}

// Refuses, before any training, an OUT in a directory that this process
// cannot write into, so that a mistyped path does not cost the training.
// SaveNetwork still reports whatever goes wrong when it writes.
void RequireWritableDirectory(const std::string& output) {
  const std::string::size_type slash = output.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : slash == 0 ? "/" : output.substr(0, slash);
  if (::access(directory.c_str(), W_OK | X_OK) != 0) {
    throw FileError(output, 0,
                    "cannot write into the directory " + directory + ": " + std::strerror(errno));
  }
}

// Train, a refusal of the data (no row to train on, a validation share
// that holds out none) named by the data's file.
TrainingResult TrainOn(FeedForwardNet& net, const DataSet& data, const std::string& dataName,
                       const TrainingOptions& options) {
  try {
    return Train(net, data, options);
  } catch (const DataRefusal& refusal) {
    throw FileError(dataName, 0, refusal.what());
  }
}

int ReportNonFinite(const TrainingResult& result, const std::string& output) {
  std::string text = std::string("talvo: ") + StopReasonText(result.reason) + "\n";
  if (result.nonFinite) text += "talvo: " + NonFiniteOriginText(*result.nonFinite) + "\n";
  text += "talvo: " + output + " was not written\n";
  WriteAll(STDERR_FILENO, text);
  return kExitNonFinite;
}

}  // namespace

int TrainCommand(const TrainRequest& request) {
  FeedForwardNet net = LoadNetwork(request.network);
  const DataSet data = LoadData(request.data, net.inputCount, net.outputCount);
  const std::string& output = request.output.empty() ? request.network : request.output;
  RequireWritableDirectory(output);

  TrainingProgress progress(ProgressStyleFor(request.quiet, STDERR_FILENO),
                            request.options.maxEpochs, STDERR_FILENO);
  TrainingOptions options = request.options;
  options.onEpoch = [&progress](const EpochReport& report) {
    progress.Report(report);
    return true;
  };
  const TrainingResult result = TrainOn(net, data, request.data, options);
  progress.Finish();

  if (result.reason == StopReason::kNonFinite) return ReportNonFinite(result, output);
  SaveNetwork(net, output);
  if (!request.quiet) WriteAll(STDERR_FILENO, SummaryText(result));
  return kExitSuccess;
}

}  // namespace talvo::cli
