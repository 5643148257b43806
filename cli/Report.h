// --report FILE: one line per file of a convert run, a flat JSON object,
// appended and flushed as soon as the file ends, so a killed run loses no
// line of a file that ended. `reelshift-cli report` reads such files back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace cli {

struct TReportLine {
  std::string Source;
  std::string Output;
  std::string Status;  // done, failed, aborted, skipped
  std::string Message;
  double SourceDuration = 0;  // seconds; 0 when not known
  double OutputDuration = 0;
  int64_t SourceSize = 0;  // bytes
  int64_t OutputSize = 0;
  double Seconds = 0;  // how long the file took
  int64_t Frames = 0;
  std::string Host;
};

// {"source":"...","output":"...",...} without a line-feed.
std::string ReportJson(const TReportLine& line);
// Reads a line written by ReportJson (fields in any order, unknown fields
// ignored); false with the reason when it is no such line.
bool ParseReportJson(const std::string& text, TReportLine& line, std::string& error);

// The report file of a run, opened for appending.
class TReportFile {
 public:
  bool Open(const std::string& path, std::string& error);
  bool IsOpen() const { return file_ != nullptr; }
  void Write(const TReportLine& line);

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
};

// This machine's name, for the report's "host".
std::string HostName();

}  // namespace cli
