// `reelshift-cli report FILE...`: the report files of one or many runs (the
// shards of a batch, a run and its rerun) merged into one line per source
// file, and told as a summary or as a table for a spreadsheet.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "Report.h"

namespace cli {

class TReportMerge {
 public:
  // Reads every line of the stream; a line that cannot be read is noted in
  // Problems as "<name>:<line number>: <why>".
  void Read(std::istream& in, const std::string& name);
  // One line per source file, in the order the files first appear: its last
  // line, where a "skipped" line (the output was already there, complete)
  // changes nothing, and stands as "done" when the file has no other line.
  const std::vector<TReportLine>& Files() const { return files_; }
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  void Add(const TReportLine& line);

  std::vector<TReportLine> files_;
  std::vector<std::string> problems_;
};

// "files: 20", a count per status, the hours converted (the sources' time of
// the files done) and each failure with its message.
std::string SummaryReport(const std::vector<TReportLine>& files);
// A header line and one row per file, every field quoted where needed.
std::string CsvReport(const std::vector<TReportLine>& files);

}  // namespace cli
