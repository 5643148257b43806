/*
 * Merges report lines into one entry per source file and renders them as a summary or as CSV.
 * TReportMerge::Read parses each line, keeping the faulty ones as name:line problems, and Add
 * keeps entries in the order sources first appear; SummaryReport and CsvReport only read that
 * list.
 */
#include "ReportSummary.h"

#include <cstdio>
#include <map>

namespace cli {

namespace {

// These four are always printed, in this order, even at zero; any other status follows them
// alphabetically.
constexpr const char* kStatuses[] = {"done", "failed", "aborted", "skipped"};

std::string Decimal(double value, int places) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", places, value);
  return buffer;
}

std::string CsvField(const std::string& text) {
  // Quoted only when the text holds a comma, quote or line break; inner quotes double, e.g. a"b
  // becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

void TReportMerge::Read(std::istream& in, const std::string& name) {
  int number = 0;
  for (std::string text; std::getline(in, text);) {
    ++number;
    // Blank lines are skipped but still counted, so a problem's number is its line in the file.
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    TReportLine line;
    std::string error;
    if (ParseReportJson(text, line, error))
      Add(line);
    else
      problems_.push_back(name + ":" + std::to_string(number) + ": " + error);
  }
}

// A skip says the output was found complete. It adds nothing to a file that
// has a line; a file that has none (its line was lost to a kill between the
// output taking its name and the line being written, or a run without
// --report made the output) counts as done.
void TReportMerge::Add(const TReportLine& line) {
  const bool skip = line.Status == "skipped";
  for (TReportLine& known : files_) {
    if (known.Source != line.Source) continue;
    // A later line replaces the earlier one in place, e.g. failed then done for one source leaves
    // done at the failed line's position.
    if (!skip) known = line;
    return;
  }
  files_.push_back(line);
  if (skip) files_.back().Status = "done";
}

std::string SummaryReport(const std::vector<TReportLine>& files) {
  std::map<std::string, int> counts;
  double converted = 0;
  for (const TReportLine& file : files) {
    ++counts[file.Status];
    // Only done files add hours, by the source's duration, so a done file whose duration was
    // unknown (0) adds nothing.
    if (file.Status == "done") converted += file.SourceDuration;
  }
  std::string text = "files: " + std::to_string(files.size()) + "\n";
  for (const char* status : kStatuses) {
    text += std::string(status) + ": " + std::to_string(counts[status]) + "\n";
    // Erased so the loop below prints only statuses outside kStatuses.
    counts.erase(status);
  }
  for (const auto& [status, count] : counts) text += status + ": " + std::to_string(count) + "\n";
  text +=
      "hours converted: " + Decimal(converted / 3600, 3) + " (" + Decimal(converted, 1) + " s)\n";
  bool heading = false;
  for (const TReportLine& file : files) {
    if (file.Status != "failed") continue;
    // The heading appears once, before the first failure, and not at all when nothing failed.
    if (!heading) text += "failures:\n";
    heading = true;
    text += "  " + file.Source + ": " + file.Message + "\n";
  }
  return text;
}

std::string CsvReport(const std::vector<TReportLine>& files) {
  std::string text =
      "source,output,status,message,source_duration,output_duration,source_size,output_size,"
      "seconds,frames,host\n";
  for (const TReportLine& f : files) {
    text += CsvField(f.Source) + "," + CsvField(f.Output) + "," + CsvField(f.Status) + "," +
            CsvField(f.Message) + "," + Decimal(f.SourceDuration, 3) + "," +
            Decimal(f.OutputDuration, 3) + "," + std::to_string(f.SourceSize) + "," +
            std::to_string(f.OutputSize) + "," + Decimal(f.Seconds, 3) + "," +
            std::to_string(f.Frames) + "," + CsvField(f.Host) + "\n";
  }
  return text;
}

}  // namespace cli
