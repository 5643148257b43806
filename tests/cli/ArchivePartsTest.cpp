// The pieces of archive-scale batches without running the program: the
// report's JSON lines, their merge and summary, and the shard split.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "ReportSummary.h"
#include "Shard.h"

namespace {

// Builds a report line with fixed sizes, timing, frame count and host. The output is the source
// plus .avi, and both durations equal seconds, which is 60 by default.
cli::TReportLine Line(const std::string& source, const std::string& status,
                      const std::string& message = "", double seconds = 60) {
  cli::TReportLine line;
  line.Source = source;
  line.Output = source + ".avi";
  line.Status = status;
  line.Message = message;
  line.SourceDuration = seconds;
  line.OutputDuration = seconds;
  line.SourceSize = 1000;
  line.OutputSize = 2000;
  line.Seconds = 1.5;
  line.Frames = 25;
  line.Host = "node1";
  return line;
}

TEST(ReportLines, ReadBackWhatTheyWrite) {
  cli::TReportLine line =
      Line("/in/a \"quoted\"\\name\n\t\x01 \xC3\xA9.rm", "failed", "Could not open 'x': \"why\"");
  line.SourceDuration = 12.345;
  line.SourceSize = 5'000'000'000;
  const std::string json = cli::ReportJson(line);
  // A JSON line must carry no raw newline, so the newline in the source has to be escaped.
  EXPECT_EQ(json.find('\n'), std::string::npos) << json;
  EXPECT_NE(json.find(R"("source":"/in/a \"quoted\"\\name\n\t\u0001 )"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("status":"failed")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("source_size":5000000000)"), std::string::npos) << json;
  cli::TReportLine back;
  std::string error;
  ASSERT_TRUE(cli::ParseReportJson(json, back, error)) << error;
  EXPECT_EQ(back.Source, line.Source);
  EXPECT_EQ(back.Message, line.Message);
  EXPECT_EQ(back.SourceDuration, 12.345);
  EXPECT_EQ(back.SourceSize, line.SourceSize);
  EXPECT_EQ(back.Frames, 25);
  EXPECT_EQ(back.Host, "node1");
  ASSERT_TRUE(cli::ParseReportJson(
      R"( {"status" : "done", "extra": true, "source":"\u00e9\ud83d\ude00", "frames": 7} )", back,
      error))
      << error;
  EXPECT_EQ(back.Source, "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(back.Frames, 7);
  // Rejected in turn: empty text, an unclosed object, a missing closing brace, a missing status, a
  // string where frames needs a number, and text after the object.
  for (const char* bad : {"", "{", R"({"source":"a","status":"done")", R"({"source":"a"})",
                          R"({"source":"a","status":"done","frames":"x"})",
                          R"({"source":"a","status":"done"} trailing)"}) {
    EXPECT_FALSE(cli::ParseReportJson(bad, back, error)) << bad;
  }
}

TEST(ReportMerge, KeepsEachFilesLastLineAndASkipCountsOnlyForAFileWithoutOne) {
  std::stringstream first, second;
  for (const auto& line : {Line("/a.rm", "done"), Line("/b.rm", "aborted"),
                           Line("/c.rm", "failed", "broken"), Line("/d.rm", "failed", "no space")})
    first << cli::ReportJson(line) << "\n";
  // This cut-off fifth line of r1 must become the only problem, reported as file:line.
  first << "{\"source\":\"/cut.rm\",\"sta";  // a line a kill cut short
  // r2 is read after r1, so its lines replace r1's: b and d become done. a's skip does not
  // override its earlier done, and e, seen only as skipped, counts as done.
  for (const auto& line : {Line("/a.rm", "skipped"), Line("/b.rm", "done"), Line("/d.rm", "done"),
                           Line("/e.rm", "skipped", "", 30)})
    second << cli::ReportJson(line) << "\n";
  cli::TReportMerge merge;
  merge.Read(first, "r1.jsonl");
  merge.Read(second, "r2.jsonl");
  ASSERT_EQ(merge.Problems().size(), 1u);
  EXPECT_EQ(merge.Problems()[0].rfind("r1.jsonl:5: ", 0), 0u) << merge.Problems()[0];
  std::map<std::string, std::string> status;
  for (const auto& file : merge.Files()) status[file.Source] = file.Status;
  EXPECT_EQ(status, (std::map<std::string, std::string>{{"/a.rm", "done"},
                                                        {"/b.rm", "done"},
                                                        {"/c.rm", "failed"},
                                                        {"/d.rm", "done"},
                                                        {"/e.rm", "done"}}));
  // Hours come from the durations of done files: a, b and d at 60 s plus e at 30 s make 210 s,
  // which is 0.058 h. The failed c is left out.
  EXPECT_EQ(cli::SummaryReport(merge.Files()),
            "files: 5\n"
            "done: 4\n"
            "failed: 1\n"
            "aborted: 0\n"
            "skipped: 0\n"
            "hours converted: 0.058 (210.0 s)\n"
            "failures:\n"
            "  /c.rm: broken\n");
}

TEST(ReportMerge, CsvQuotesWhatASpreadsheetWouldSplit) {
  const std::string csv =
      cli::CsvReport({Line("/a.rm", "done"), Line("/b,c.rm", "failed", "said \"no\"\nthen")});
  std::istringstream in(csv);
  std::string header, a;
  std::getline(in, header);
  std::getline(in, a);
  EXPECT_EQ(header,
            "source,output,status,message,source_duration,output_duration,source_size,"
            "output_size,seconds,frames,host");
  EXPECT_EQ(a, "/a.rm,/a.rm.avi,done,,60.000,60.000,1000,2000,1.500,25,node1");
  // Fields holding a comma, quote or newline are quoted, with inner quotes doubled. Numbers are
  // printed with three decimals.
  EXPECT_NE(csv.find("\"/b,c.rm\",\"/b,c.rm.avi\",failed,\"said \"\"no\"\"\nthen\",60.000"),
            std::string::npos)
      << csv;
}

TEST(Shards, ReadKOfNOrTheSlurmArrayTask) {
  using Env = std::map<std::string, std::string>;
  const struct {
    std::string text;
    Env env;
    int index, count;  // 0: refused
  } cases[] = {
      {"1/3", {}, 1, 3},
      {"3/3", {}, 3, 3},
      {"0/3", {}, 0, 0},
      {"4/3", {}, 0, 0},
      {"1/0", {}, 0, 0},
      {"x/3", {}, 0, 0},
      {"2", {}, 0, 0},
      {"auto", {}, 0, 0},
      {"auto",
       {{"SLURM_ARRAY_TASK_ID", "0"},
        {"SLURM_ARRAY_TASK_MIN", "0"},
        {"SLURM_ARRAY_TASK_COUNT", "4"}},
       1,
       4},
      {"auto",
       {{"SLURM_ARRAY_TASK_ID", "4"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_MAX", "4"}},
       4,
       4},
      {"auto",
       {{"SLURM_ARRAY_TASK_ID", "8"},
        {"SLURM_ARRAY_TASK_MIN", "0"},
        {"SLURM_ARRAY_TASK_MAX", "12"},
        {"SLURM_ARRAY_TASK_STEP", "4"}},
       3,
       4},
      {"auto",
       {{"SLURM_ARRAY_TASK_ID", "5"},
        {"SLURM_ARRAY_TASK_MIN", "1"},
        {"SLURM_ARRAY_TASK_COUNT", "4"}},
       0,
       0},
      {"auto", {{"SLURM_ARRAY_TASK_ID", "two"}, {"SLURM_ARRAY_TASK_COUNT", "4"}}, 0, 0},
  };
  for (const auto& c : cases) {
    // The lookup reads the case's map and returns null for an absent name, so no real environment
    // variable is read.
    const cli::TEnvironment environment = [&c](const char* name) -> const char* {
      const auto value = c.env.find(name);
      return value == c.env.end() ? nullptr : value->second.c_str();
    };
    cli::TShard shard;
    std::string error;
    const bool read = cli::ParseShard(c.text, environment, shard, error);
    EXPECT_EQ(read, c.count > 0) << c.text << " " << error;
    if (read) {
      EXPECT_EQ(shard.Index, c.index) << c.text;
      EXPECT_EQ(shard.Count, c.count) << c.text;
    } else {
      // Every refusal must come with an error message.
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(Shards, EveryFileFallsIntoOnePartAndSiblingsOfOneOutputShareIt) {
  std::vector<cli::TInputFile> files;
  for (int i = 0; i < 10; ++i) files.push_back({"/in/f" + std::to_string(i) + ".rm", ""});
  // f3.rmvb would take f3.rm's output name, and /other/f5.RM shares /in/f5.rm's output folder, so
  // each pair must land in the same shard.
  files.push_back({"/in/f3.rmvb", ""});   // would take f3's output name
  files.push_back({"/other/f5.RM", ""});  // named directly: same output folder
  files.push_back({"/in/x/f5.rm", "x"});  // another output folder
  std::vector<cli::TInputFile> reversed(files.rbegin(), files.rend());
  std::map<std::string, int> part;
  for (int k = 1; k <= 3; ++k) {
    // Each of the 13 files must land in exactly one of the three shards. Each shard holds 3 to 6
    // files, and its size does not depend on the order the files are given in.
    const auto chosen = cli::ShardFiles(files, {k, 3});
    const auto chosenReversed = cli::ShardFiles(reversed, {k, 3});
    EXPECT_EQ(chosen.size(), chosenReversed.size()) << "the order named changes nothing";
    EXPECT_GE(chosen.size(), 3u);
    EXPECT_LE(chosen.size(), 6u);
    for (const auto& file : chosen) EXPECT_TRUE(part.emplace(file.Path, k).second) << file.Path;
  }
  EXPECT_EQ(part.size(), files.size());
  EXPECT_EQ(part.at("/in/f3.rm"), part.at("/in/f3.rmvb"));
  EXPECT_EQ(part.at("/in/f5.rm"), part.at("/other/f5.RM"));
  // A single shard takes every file.
  EXPECT_EQ(cli::ShardFiles(files, {1, 1}).size(), files.size());
}

}  // namespace
