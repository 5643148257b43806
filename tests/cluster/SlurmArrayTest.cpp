// The Slurm job array of cluster/slurm on a real one-node cluster started by
// the test: a tree of 20 generated RealMedia files converted by 4 tasks, each
// file exactly once, the outputs mirroring the tree, the merged report 20
// done; then the same command again after two outputs were lost converts
// just those two.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "FixtureMaker.h"
#include "MediaInspect.h"
#include "OneNodeSlurm.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using clustertest::RunCommand;
using clustertest::TCommandRun;

// kTasks is the array size (--array=1-4) and also the number of task reports and task outputs read
// back. kSeconds is each clip's length, which the outputs must match within 0.3 s.
constexpr int kTasks = 4;
constexpr double kSeconds = 0.5;

// Returns the path of every regular file below root, relative to root, so the set compares
// directly with MakeTree's expected outputs.
std::set<std::string> FilesUnder(const std::string& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
  return files;
}

// The tree: 20 clips in folders one and two levels deep.
std::set<std::string> MakeTree(const std::string& root) {
  // One fixture is generated and then copied 20 times, so the clips differ only in name and
  // folder.
  const std::string first = root + "/first.rm";
  fixtures::FixtureSpec spec;
  spec.path = first;
  spec.width = 64;
  spec.height = 48;
  spec.seconds = kSeconds;
  std::string error;
  EXPECT_TRUE(fixtures::MakeFixture(spec, &error)) << error;
  std::set<std::string> outputs;
  const char* folders[] = {"1998", "1999/spring", "1999/autumn", "radio/news", "radio"};
  // Clip i goes to folders[i % 5] as show<i>, with .rmvb when i is a multiple of 3 and .rm
  // otherwise. For example, i = 9 gives radio/show9.rmvb and i = 7 gives 1999/autumn/show7.rm. The
  // expected output keeps the path and ends in .avi.
  for (int i = 0; i < 20; ++i) {
    const std::string name = std::string(folders[i % 5]) + "/show" + std::to_string(i);
    fs::create_directories(root + "/" + folders[i % 5]);
    fs::copy_file(first, root + "/" + name + (i % 3 ? ".rm" : ".rmvb"));
    outputs.insert(name + ".avi");
  }
  // The template is removed so it is not converted along with the tree.
  fs::remove(first);
  return outputs;
}

// Lines of all task reports whose status is "done", by source.
std::map<std::string, int> DoneLines(const std::string& reports) {
  // Counts are summed over all report files, so a source converted by two tasks shows 2 and fails
  // the exactly-once check.
  std::map<std::string, int> done;
  for (const auto& entry : fs::directory_iterator(reports)) {
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (line.find("\"status\":\"done\"") == std::string::npos) continue;
      // The +10 skips the 10 characters of "source":" to reach the path's first character.
      const size_t start = line.find("\"source\":\"") + 10;
      ++done[line.substr(start, line.find('"', start) - start)];
    }
  }
  return done;
}

class SlurmArray : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing Slurm program fails the test under CI, where setup is expected to install it, and
    // skips it elsewhere.
    for (const char* program : {"munged", "slurmctld", "slurmd", "sbatch", "sinfo", "scancel"}) {
      if (!clustertest::FindProgram(program).empty()) continue;
      if (testsupport::UnderCI()) FAIL() << program << " is missing (scripts/setup installs it)";
      GTEST_SKIP() << program << " is missing: the Slurm packages are not installed";
    }
    if (geteuid() != 0) GTEST_SKIP() << "a one-node Slurm runs its daemons as root only";
    ASSERT_TRUE(fixtures::EnsureLibraries());
  }

  // sbatch --wait blocks until every array task has ended and exits nonzero if any task failed, so
  // Status 0 means all four succeeded. %a in --output becomes the task index, giving task-1.out to
  // task-4.out. The 240 s limit covers the whole array.
  TCommandRun Submit(const std::string& in, const std::string& out, const std::string& reports) {
    const std::string script = testsupport::SourceDir() + "/cluster/slurm/convert-array.sbatch";
    return RunCommand(
        {"sbatch", "--wait", "--array=1-" + std::to_string(kTasks), "--chdir=" + work.Path(),
         "--output=" + work.File("task-%a.out"), script, in, out, "0"},
        {slurm.ConfEntry(), "REELSHIFT_CLI=" REELSHIFT_CLI_PATH, "REELSHIFT_REPORTS=" + reports},
        240);
  }

  // Gathers the four task outputs for failure messages and for counting Skip and Done lines; a
  // missing file adds only its header.
  std::string TaskOutputs() const {
    std::string text;
    for (int k = 1; k <= kTasks; ++k) {
      std::ifstream in(work.File("task-" + std::to_string(k) + ".out"));
      text += "--- task " + std::to_string(k) + "\n" +
              std::string((std::istreambuf_iterator<char>(in)), {});
    }
    return text;
  }

  // cluster is declared before slurm, so its folder exists when slurm is built and is removed only
  // after slurm's destructor has stopped the daemons.
  testsupport::TempDir cluster, work;
  clustertest::TOneNodeSlurm slurm{cluster.Path()};
};

TEST_F(SlurmArray, FourTasksConvertATreeOfTwentyFilesEachExactlyOnce) {
  using Clock = std::chrono::steady_clock;
  const auto began = Clock::now();
  std::string error;
  ASSERT_TRUE(slurm.Start(error)) << error;
  // Cluster start-up time, kept apart from the array's time for the printed summary.
  const double startSeconds = std::chrono::duration<double>(Clock::now() - began).count();
  const std::string in = work.File("in"), out = work.File("out"), reports = work.File("reports");
  fs::create_directories(in);
  const std::set<std::string> expected = MakeTree(in);

  const auto submitted = Clock::now();
  const TCommandRun first = Submit(in, out, reports);
  const double arraySeconds = std::chrono::duration<double>(Clock::now() - submitted).count();
  ASSERT_EQ(first.Status, 0) << first.Out << "\n" << TaskOutputs();
  EXPECT_EQ(FilesUnder(out), expected) << "the outputs mirror the tree\n" << TaskOutputs();
  const std::map<std::string, int> done = DoneLines(reports);
  // 20 distinct sources with a done line; the loop below then requires exactly one line each.
  EXPECT_EQ(done.size(), 20u) << TaskOutputs();
  for (const auto& [source, times] : done) EXPECT_EQ(times, 1) << source;
  for (const std::string& name : expected) {
    const fixtures::MediaFacts facts = fixtures::Inspect(out + "/" + name);
    EXPECT_TRUE(facts.ok) << name << ": " << facts.error;
    EXPECT_NEAR(facts.duration, kSeconds, 0.3) << name;
  }
  std::vector<std::string> words = {REELSHIFT_CLI_PATH, "report"};
  for (int k = 1; k <= kTasks; ++k)
    words.push_back(reports + "/task-" + std::to_string(k) + ".jsonl");
  // The CLI's report command merges the four per-task report files given in words.
  const TCommandRun merged = RunCommand(words, {}, 30);
  ASSERT_EQ(merged.Status, 0) << merged.Out;
  EXPECT_NE(merged.Out.find("files: 20\ndone: 20\nfailed: 0\naborted: 0\n"), std::string::npos)
      << merged.Out;

  // Two outputs lost: the same command converts them, and only them.
  fs::remove(out + "/1998/show0.avi");
  fs::remove(out + "/radio/show9.avi");
  // show0 (i = 0, in 1998) and show9 (i = 9, in radio) are the two lost outputs; the same
  // submission must bring the tree back to the full expected set.
  const TCommandRun again = Submit(in, out, reports);
  ASSERT_EQ(again.Status, 0) << again.Out << "\n" << TaskOutputs();
  EXPECT_EQ(FilesUnder(out), expected);
  // The second run must show 18 skipped and 2 converted files, counted as occurrences of "Skip: "
  // and ": Done" in the task outputs it left behind.
  int skips = 0, converted = 0;
  const std::string outputs = TaskOutputs();
  for (size_t at = outputs.find("Skip: "); at != std::string::npos;
       at = outputs.find("Skip: ", at + 1))
    ++skips;
  for (size_t at = outputs.find(": Done"); at != std::string::npos;
       at = outputs.find(": Done", at + 1))
    ++converted;
  EXPECT_EQ(skips, 18) << outputs;
  EXPECT_EQ(converted, 2) << outputs;
  std::printf("one-node Slurm started in %.1f s; the 4-task array over 20 files took %.1f s\n",
              startSeconds, arraySeconds);
}

}  // namespace
