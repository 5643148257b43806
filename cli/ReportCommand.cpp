// reelshift-cli report [--csv] FILE...: the report files of convert runs
// merged into a summary, or into a table for a spreadsheet.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "ReportSummary.h"

namespace cli {

namespace {

constexpr const char* kReportUsage =
    "usage: reelshift-cli report [--csv] FILE...\n"
    "  merges the --report files of convert runs (one line per source file: its last line)\n"
    "  and shows the counts by status, the hours converted and the failures\n"
    "      --csv    one row per file instead, for a spreadsheet\n"
    "exit status: 0 read, 1 a file or line could not be read, 2 bad arguments\n";

}  // namespace

// Options and names mix in any order; --help ends at once with status 0 wherever it stands.
int Report(int argc, char** argv) {
  bool csv = false;
  std::vector<std::string> names;
  for (int i = 0; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--csv") {
      csv = true;
    } else if (word == "-h" || word == "--help") {
      std::fputs(kReportUsage, stdout);
      return 0;
    } else if (word.size() > 1 && word[0] == '-') {
      std::fprintf(stderr, "reelshift-cli report: unknown option %s\n%s", word.c_str(),
                   kReportUsage);
      return 2;
    } else {
      names.push_back(word);
    }
  }
  if (names.empty()) {
    std::fprintf(stderr, "reelshift-cli report: no FILE to read\n%s", kReportUsage);
    return 2;
  }
  TReportMerge merge;
  int status = 0;
  for (const std::string& name : names) {
    std::ifstream in(name);
    // An unreadable file sets status 1 but is skipped, so the other files are still merged and the
    // result printed.
    if (!in) {
      std::fprintf(stderr, "reelshift-cli report: cannot read %s: %s\n", name.c_str(),
                   std::strerror(errno));
      status = 1;
      continue;
    }
    // All files feed one merge, so a source named in several files counts once, by its last line
    // that is not a skip, in the order the files are given.
    merge.Read(in, name);
  }
  // Lines that could not be parsed are shown after all files are read; they set status 1, yet the
  // summary is still built from the lines that were read.
  for (const std::string& problem : merge.Problems()) {
    std::fprintf(stderr, "reelshift-cli report: %s\n", problem.c_str());
    status = 1;
  }
  const std::string text = csv ? CsvReport(merge.Files()) : SummaryReport(merge.Files());
  std::fputs(text.c_str(), stdout);
  return status;
}

}  // namespace cli
