// talvo train: trains a network file on a data file and writes the result.
#include <unistd.h>

#include <cmath>
#include <optional>
#include <string>

#include "app/talvo/exit_status.h"
#include "app/talvo/input_rows.h"
#include "app/talvo/interruption.h"
#include "app/talvo/network_output.h"
#include "app/talvo/output_buffer.h"
#include "app/talvo/requests.h"
#include "app/talvo/training_progress.h"
#include "talvo/files.h"
#include "talvo/network.h"
#include "talvo/number_text.h"
#include "talvo/reachable_outputs.h"
#include "talvo/training.h"

namespace talvo::cli {
namespace {

// How training ended and after how many epochs.
std::string EndingLine(const std::string& ending, const TrainingResult& result) {
  return ending + " after " + std::to_string(result.epochs) + " epoch" +
         (result.epochs == 1 ? "" : "s") + "\n";
}

// The errors of the network training leaves.
std::string ErrorsLine(const TrainingResult& result) {
  std::string text = "training error " + ShortestText(result.trainingError);
  if (!std::isnan(result.validationError)) {
    text += ", validation error " + ShortestText(result.validationError);
  }
  return text + "\n";
}

// Desired outputs the network cannot reach train on, to an error that
// never falls to 0: said before the training, which may be long.
void WarnOfUnreachableOutputs(const Network& net, const DataSet& data, const std::string& path) {
  if (!OutputsFromZeroToOne(net)) return;
  const std::optional<std::string> warning = IsStandardInput(path)
                                                 ? StandardInputUnreachableOutputWarning(data)
                                                 : UnreachableOutputWarning(data, path);
  if (warning) {
    WriteAll(STDERR_FILENO, "talvo: " + *warning + "\n");
  }
}

// Train, a refusal of the data (no row to train on, a validation share
// that holds out none) named by the data's file.
TrainingResult TrainOn(Network& net, const DataSet& data, const std::string& dataName,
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
  text += "talvo: " + OutputName(output) + " was not written\n";
  WriteAll(STDERR_FILENO, text);
  return kExitNonFinite;
}

// After OUT is written: why training stopped and the errors, unless quiet;
// "interrupted" and its exit status however quiet.
int ReportEnd(const TrainingResult& result, bool quiet) {
  const bool interrupted = Interruption::Requested();
  if (interrupted || !quiet) {
    const std::string ending = interrupted ? "interrupted" : StopReasonText(result.reason);
    WriteAll(STDERR_FILENO, EndingLine(ending, result) + (quiet ? "" : ErrorsLine(result)));
  }
  return interrupted ? kExitInterrupted : kExitSuccess;
}

}  // namespace

int TrainCommand(const TrainRequest& request) {
  const std::string& output = request.output.empty() ? request.network : request.output;
  RequireOutputIsNotInput(output, request.data);
  Network net = LoadNetworkArgument(request.network).net;
  const DataSet data = LoadDataArgument(request.data, net.InputCount(), net.OutputCount());
  // Refused before any training, so that a mistyped path does not cost it.
  RequireWritableOutput(output);
  if (!request.quiet) WarnOfUnreachableOutputs(net, data, request.data);

  TrainingProgress progress(ProgressStyleFor(request.quiet, STDERR_FILENO),
                            request.options.maxEpochs, STDERR_FILENO);
  TrainingOptions options = request.options;
  options.onEpoch = [&progress](const EpochReport& report) {
    progress.Report(report);
    return !Interruption::Requested();
  };
  const Interruption interruption;
  const TrainingResult result = TrainOn(net, data, InputName(request.data), options);
  progress.Finish();

  if (result.reason == StopReason::kNonFinite) return ReportNonFinite(result, output);
  WriteNetwork(net, NetworkFormat::kTalvo, output, InputName(request.network));
  return ReportEnd(result, request.quiet);
}

}  // namespace talvo::cli
