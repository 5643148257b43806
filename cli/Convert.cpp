// reelshift-cli convert [options] FILE_OR_FOLDER...: the window's batch
// conversion without a window.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Commands.h"
#include "ConvertBatch.h"
#include "ConvertSettings.h"
#include "Interrupt.h"
#include "Report.h"
#include "Shard.h"

namespace cli {

namespace {

// 2 marks a usage error; 130 marks a batch stopped by an interrupt.
constexpr int kBadArguments = 2;
constexpr int kStopped = 130;

int BadArguments(const std::string& message) {
  std::fprintf(stderr, "reelshift-cli convert: %s\n", message.c_str());
  return kBadArguments;
}

bool CheckOutputFolder(const std::string& folder, std::string& error) {
  std::error_code ignored;
  if (std::filesystem::is_directory(folder, ignored)) return true;
  error = "the output folder \"" + folder + "\" does not exist or is not a folder";
  return false;
}

// A stop outweighs everything else. Any failed or aborted file, or a skipped folder, gives 1, even
// when the other files converted.
int ExitStatus(const TBatchCounts& counts, bool foldersSkipped) {
  if (counts.Stopped) return kStopped;
  return counts.Failed > 0 || counts.Aborted > 0 || foldersSkipped ? 1 : 0;
}

// The files named: a folder named without -r is skipped with a message and
// the others are converted; with --shard only this run's part.
bool ChooseFiles(const TConvertRequest& request, std::vector<TInputFile>& files,
                 bool& foldersSkipped, std::string& error) {
  // The shard is parsed before any input is collected, so a bad shard spec fails without scanning
  // the inputs.
  TShard shard;
  const TEnvironment environment = [](const char* name) { return std::getenv(name); };
  if (!request.Shard.empty() && !ParseShard(request.Shard, environment, shard, error)) return false;
  std::vector<std::string> folders;
  if (!CollectInputs(request.Inputs, request.Recursive, files, error, &folders)) return false;
  for (const std::string& folder : folders)
    std::fprintf(stderr,
                 "reelshift-cli convert: %s is a folder; -r converts the RealMedia files "
                 "inside it; skipped\n",
                 folder.c_str());
  foldersSkipped = !folders.empty();
  // When every name was a skipped folder, this fails with the error below.
  if (files.empty()) {
    error = "no RealMedia files to convert";
    return false;
  }
  if (request.Shard.empty()) return true;
  // Sharding comes after the empty check, so the printed count is this part's share of the files.
  files = ShardFiles(files, shard);
  std::fprintf(stderr, "reelshift-cli convert: part %d of %d: %zu files\n", shard.Index,
               shard.Count, files.size());
  return true;
}

int RunBatch(const TConvertRequest& request, const presets::TSettingLists& lists,
             std::vector<TInputFile> files, TTaskLog& log, TReportFile& report,
             bool foldersSkipped) {
  TConsole console(stdout);
  TConvertBatch batch(request, lists, std::move(files), console, log);
  // The report is passed to the batch only when a report file was opened.
  if (report.IsOpen()) batch.SetReport(&report);
  std::string error;
  // A load failure returns 1 before the interrupt guard is installed or the clock starts.
  if (!batch.Load(error)) {
    std::fprintf(stderr, "reelshift-cli convert: %s\n", error.c_str());
    return 1;
  }
  InterruptGuard interrupt;
  const auto began = std::chrono::steady_clock::now();
  // The batch polls the lambda to learn whether an interrupt was requested. Only this call is
  // timed for the summary.
  const TBatchCounts counts = batch.Run([&interrupt] { return interrupt.Requested(); });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  console.Line(SummaryText(counts.Done, counts.Failed, counts.Aborted, seconds));
  if (counts.Skipped > 0) console.Line(std::to_string(counts.Skipped) + " skipped (complete)");
  if (counts.NotStarted > 0)
    console.Line(std::to_string(counts.NotStarted) + " not started after the stop");
  return ExitStatus(counts, foldersSkipped);
}

}  // namespace

// Each check runs before the next step: arguments, setting lists, output folder, input files, log
// and then report. The first failure returns 2 with its message on stderr.
int Convert(int argc, char** argv) {
  TConvertRequest request;
  std::string error;
  if (!ParseConvertArguments(argc, argv, request, error)) {
    // The returned status is dropped so that the usage text can follow the message on stderr.
    BadArguments(error);
    std::fputs(kConvertUsage, stderr);
    return kBadArguments;
  }
  // Help is printed to stdout and exits with 0 before anything else is checked.
  if (request.Help) {
    std::fputs(kConvertUsage, stdout);
    return 0;
  }
  presets::TSettingLists lists;
  if (!BuildSettingLists(request, lists, error)) return BadArguments(error);
  if (!CheckOutputFolder(request.OutputFolder, error)) return BadArguments(error);
  std::vector<TInputFile> files;
  bool foldersSkipped = false;
  if (!ChooseFiles(request, files, foldersSkipped, error)) return BadArguments(error);
  TTaskLog log;
  if (!request.LogFile.empty() && !log.Open(request.LogFile, error)) return BadArguments(error);
  TReportFile report;
  if (!request.ReportFile.empty() && !report.Open(request.ReportFile, error))
    return BadArguments(error);
  return RunBatch(request, lists, std::move(files), log, report, foldersSkipped);
}

}  // namespace cli
