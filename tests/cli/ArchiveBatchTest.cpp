// Archive-scale batches run as a program: a stray folder among the files,
// --help and --version, a batch killed with SIGKILL and run again with
// --skip-existing, three shards of one batch, and the report's summary.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "CliRun.h"
#include "FixtureMaker.h"
#include "MediaInspect.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;
using clitest::Contains;
using clitest::RunCli;
using clitest::Show;
using clitest::TCliRun;

// Makes a RealMedia fixture of the given length and size. A failure is recorded without stopping
// the test, and the path is returned either way, so the call can sit inside an argument list.
std::string MakeClip(const std::string& path, double seconds, int width = 160, int height = 120) {
  fixtures::FixtureSpec spec;
  spec.path = path;
  spec.format = "rm";
  spec.width = width;
  spec.height = height;
  spec.seconds = seconds;
  std::string error;
  EXPECT_TRUE(fixtures::MakeFixture(spec, &error)) << error;
  return path;
}

// Takes head by value and appends tail to it; the tests use it to put file lists after the
// options.
std::vector<std::string> With(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Every file under the folder, relative to it, hidden part files included.
std::set<std::string> FilesUnder(const std::string& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), root).string());
  return files;
}

bool IsPartFile(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  // Any path from FilesUnder has a non-empty file name, so name[0] exists. A part file must both
  // start with a dot and end in .reelshift-part.
  return name[0] == '.' && fs::path(name).extension() == ".reelshift-part";
}

// A converted output of a clip of `seconds`: it opens and lasts as long.
::testing::AssertionResult Complete(const std::string& path, double seconds) {
  const fixtures::MediaFacts facts = fixtures::Inspect(path);
  if (!facts.ok) return ::testing::AssertionFailure() << path << ": " << facts.error;
  // Passes only if the file opens, lasts within 0.5 s of the clip and has exactly one video
  // stream. For example, a 2 s clip passes at 1.6 s but fails at 1.4 s.
  if (std::abs(facts.duration - seconds) > 0.5 || facts.Count("video") != 1)
    return ::testing::AssertionFailure() << path << " lasts " << facts.duration << " s";
  return ::testing::AssertionSuccess();
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  // Each search restarts one character past the last match, so overlapping matches count: "aaa"
  // holds "aa" twice.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ArchiveBatch, HelpAndVersionExitZero) {
  const struct {
    std::vector<std::string> words;
    std::string shows;
  } cases[] = {
      {{"--help"}, "exit status: 0 success"},
      {{"-h"}, "usage: reelshift-cli COMMAND"},
      {{"--version"}, "reelshift-cli "},
      {{"convert", "--help"}, "--skip-existing"},
      {{"report", "--help"}, "usage: reelshift-cli report"},
  };
  // Each command must exit 0, print its text on stdout and write nothing to stderr.
  for (const auto& c : cases) {
    const TCliRun run = RunCli(c.words);
    EXPECT_EQ(run.Status, 0) << Show(run);
    EXPECT_TRUE(Contains(run.Out, c.shows)) << Show(run);
    EXPECT_EQ(run.Err, "");
  }
  // convert --help must list exit status 130, and an unknown option must exit 2.
  EXPECT_TRUE(Contains(RunCli({"convert", "--help"}).Out, "130 stopped"));
  EXPECT_EQ(RunCli({"--nonsense"}).Status, 2);
}

TEST(ArchiveBatch, AFolderWithoutRecursionIsSkippedAndTheOthersConvert) {
  ASSERT_TRUE(fixtures::EnsureLibraries());
  testsupport::TempDir in, out;
  // The folder is named like a RealMedia file and has a clip inside. Without -r it must be
  // skipped, while the two files around it convert.
  fs::create_directory(in.File("dir.rmvb"));
  MakeClip(in.File("dir.rmvb/inside.rm"), 0.5);
  const std::string a = MakeClip(in.File("a.rm"), 0.5);
  const std::string b = MakeClip(in.File("b.rmvb"), 0.5);
  const TCliRun run = RunCli({"convert", "-o", out.Path(), a, in.File("dir.rmvb"), b});
  // The run exits 1 because of the folder, yet the summary counts only the two files and no
  // failure.
  EXPECT_EQ(run.Status, 1) << Show(run);
  EXPECT_TRUE(Contains(
      run.Err, in.File("dir.rmvb") + " is a folder; -r converts the RealMedia files inside it"))
      << Show(run);
  EXPECT_TRUE(Contains(run.Out, "2 done, 0 failed, 0 aborted")) << "the summary goes to stdout";
  EXPECT_FALSE(Contains(run.Err, "done,"));
  // The clip inside the folder must not have been converted.
  EXPECT_EQ(FilesUnder(out.Path()), (std::set<std::string>{"a.avi", "b.avi"}));
  EXPECT_TRUE(Complete(out.File("b.avi"), 0.5));
}

// Runs the command and kills it with SIGKILL once `killWhen` holds for its
// output; meanwhile, and at the kill, every file under a final name in
// `folder` must be a complete conversion.
struct TKilledRun {
  std::string Out;
  // True only when killWhen held. A run that ended or timed out by itself leaves it false.
  bool Killed = false;
  std::vector<std::string> Incomplete;  // final names seen incomplete
};

void CheckFinalNames(const std::string& folder, double seconds, std::set<std::string>& checked,
                     TKilledRun& run) {
  for (const std::string& name : FilesUnder(folder)) {
    // Each final name is inspected once per pass. Part files are passed over because they may be
    // half written.
    if (IsPartFile(name) || checked.count(name)) continue;
    checked.insert(name);
    if (!Complete(folder + "/" + name, seconds)) run.Incomplete.push_back(name);
  }
}

TKilledRun RunAndKill(const std::vector<std::string>& words, const std::string& folder,
                      double seconds, const std::function<bool(const std::string&)>& killWhen) {
  TKilledRun run;
  int out[2];
  if (pipe(out) != 0) return run;
  // execv needs a null-terminated array of mutable pointers into argv, and argv must outlive the
  // call.
  std::vector<std::string> argv = With({REELSHIFT_CLI_PATH}, words);
  std::vector<char*> pointers;
  for (std::string& word : argv) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // In the child, stdout becomes the pipe's write end. 127 is the exit status if exec fails.
    dup2(out[1], 1);
    close(out[0]);
    execv(pointers[0], pointers.data());
    _exit(127);
  }
  // The parent closes its own write end so that read returns 0 once the child has exited.
  close(out[1]);
  std::set<std::string> checked;
  const auto started = std::chrono::steady_clock::now();
  pollfd fd = {out[0], POLLIN, 0};
  for (;;) {
    if (std::chrono::steady_clock::now() - started > std::chrono::seconds(120)) break;
    if (poll(&fd, 1, 50) > 0) {
      char buffer[4096];
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      // End of file or a read error ends the loop, since the child is gone.
      if (n <= 0) break;
      run.Out.append(buffer, n);
    }
    // Checked on every 50 ms round, not only at the end, so a final name that is incomplete even
    // briefly is caught.
    CheckFinalNames(folder, seconds, checked, run);
    if (killWhen(run.Out)) {
      kill(pid, SIGKILL);
      run.Killed = true;
      break;
    }
  }
  // Killed again in every case so that a timed-out run is not left behind; waitpid then reaps it.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(out[0]);
  // Cleared so that every output is inspected once more after the kill, including those already
  // seen complete.
  checked.clear();
  CheckFinalNames(folder, seconds, checked, run);
  return run;
}

TEST(ArchiveBatch, AKilledBatchRunAgainWithSkipExistingFinishesWhatIsMissing) {
  ASSERT_TRUE(fixtures::EnsureLibraries());
  testsupport::TempDir in, out, work;
  // Ten copies of one 2 s clip at 320x240, converted two at a time, so a kill after three Done
  // lines lands in the middle of the batch.
  constexpr double kSeconds = 2;
  std::vector<std::string> files;
  MakeClip(in.File("clip.rm"), kSeconds, 320, 240);
  for (int i = 0; i < 10; ++i) {
    files.push_back(in.File("f" + std::to_string(i) + ".rm"));
    fs::copy_file(in.File("clip.rm"), files.back());
  }
  fs::remove(in.File("clip.rm"));
  const std::string report = work.File("r.jsonl");
  const std::vector<std::string> command =
      With({"convert", "-j", "2", "--report", report, "-o", out.Path()}, files);
  const TKilledRun killed = RunAndKill(command, out.Path(), kSeconds, [](const std::string& text) {
    return Count(text, ": Done") >= 3;
  });
  ASSERT_TRUE(killed.Killed) << killed.Out;
  EXPECT_EQ(killed.Incomplete, std::vector<std::string>{}) << "no final name is ever incomplete";
  const std::set<std::string> afterKill = FilesUnder(out.Path());
  int finals = 0;
  // Final names are converted files; every other entry left behind is a part file.
  for (const std::string& name : afterKill) finals += IsPartFile(name) ? 0 : 1;
  EXPECT_GE(finals, 3);
  EXPECT_LT(finals, 10) << "killed in the middle of the batch";
  std::printf("killed with %d of 10 outputs finished and %zu part files left\n", finals,
              afterKill.size() - finals);

  // The same report file is given again. The summary below must still count each file once as done
  // and none as skipped, even those this run skips.
  const TCliRun again = RunCli(
      With({"convert", "-j", "2", "--report", report, "--skip-existing", "-o", out.Path()}, files));
  ASSERT_EQ(again.Status, 0) << Show(again);
  // Exactly the files finished before the kill are skipped.
  EXPECT_EQ(Count(again.Out, "Skip: "), finals) << again.Out;
  std::set<std::string> expected;
  for (int i = 0; i < 10; ++i) expected.insert("f" + std::to_string(i) + ".avi");
  EXPECT_EQ(FilesUnder(out.Path()), expected) << "the killed run's part files are gone";
  for (const std::string& name : expected) EXPECT_TRUE(Complete(out.File(name), kSeconds));

  const TCliRun summary = RunCli({"report", report});
  ASSERT_EQ(summary.Status, 0) << Show(summary);
  EXPECT_TRUE(Contains(summary.Out, "files: 10\ndone: 10\nfailed: 0\naborted: 0\nskipped: 0\n"))
      << summary.Out;
}

TEST(ArchiveBatch, SkipExistingSkipsCompleteOutputsAndRedoesIncompleteOnes) {
  ASSERT_TRUE(fixtures::EnsureLibraries());
  testsupport::TempDir in, out, stale;
  const std::string a = MakeClip(in.File("a.rm"), 1);
  const std::string b = MakeClip(in.File("b.rm"), 2);
  const std::string c = MakeClip(in.File("c.rm"), 2);
  // a is converted normally first, so --skip-existing has a complete output to keep.
  ASSERT_EQ(RunCli({"convert", "-o", out.Path(), a}).Status, 0);
  // b's output is no media at all; c's is the conversion of a shorter clip.
  ASSERT_TRUE(fixtures::WriteTextFile(out.File("b.avi"), "not media"));
  // c.avi comes from a 1 s clip, so against the 2 s c.rm it fails Complete's 0.5 s tolerance and
  // must be redone.
  const std::string shorter = MakeClip(stale.File("c.rm"), 1);
  ASSERT_EQ(RunCli({"convert", "-o", out.Path(), shorter}).Status, 0);
  ASSERT_TRUE(Complete(out.File("c.avi"), 1));
  // The write time proves that the skipped output was left untouched.
  const auto aWritten = fs::last_write_time(out.File("a.avi"));
  const TCliRun run = RunCli({"convert", "--skip-existing", "-o", out.Path(), a, b, c});
  ASSERT_EQ(run.Status, 0) << Show(run);
  EXPECT_TRUE(Contains(run.Out, "[1/3] Skip: " + out.File("a.avi") + " exists\n")) << run.Out;
  EXPECT_TRUE(Contains(run.Out, "[2/3] " + out.File("b.avi") + ": Done")) << run.Out;
  EXPECT_TRUE(Contains(run.Out, "[3/3] " + out.File("c.avi") + ": Done")) << run.Out;
  EXPECT_TRUE(Contains(run.Out, "1 skipped")) << run.Out;
  EXPECT_EQ(fs::last_write_time(out.File("a.avi")), aWritten);
  EXPECT_EQ(FilesUnder(out.Path()), (std::set<std::string>{"a.avi", "b.avi", "c.avi"}))
      << "the incomplete ones are made again under their own names";
  EXPECT_TRUE(Complete(out.File("b.avi"), 2));
  EXPECT_TRUE(Complete(out.File("c.avi"), 2));

  // With --overwrite added, nothing is skipped, and a and b are both converted again.
  const TCliRun overwrite =
      RunCli({"convert", "--skip-existing", "--overwrite", "-o", out.Path(), a, b});
  ASSERT_EQ(overwrite.Status, 0) << Show(overwrite);
  EXPECT_FALSE(Contains(overwrite.Out, "Skip:")) << "--overwrite converts everything";
  EXPECT_EQ(Count(overwrite.Out, ": Done"), 2);
  EXPECT_EQ(FilesUnder(out.Path()), (std::set<std::string>{"a.avi", "b.avi", "c.avi"}));
}

TEST(ArchiveBatch, ThreeShardsConvertEachFileExactlyOnce) {
  ASSERT_TRUE(fixtures::EnsureLibraries());
  testsupport::TempDir in, out, work;
  // Ten copies are spread over two subfolders and converted with -r as three shards into one
  // output folder, which keeps the subfolder names.
  MakeClip(in.File("clip.rm"), 0.5);
  std::set<std::string> expected;
  for (int i = 0; i < 10; ++i) {
    const std::string name = (i < 5 ? "one/" : "two/") + std::string("f") + std::to_string(i);
    fs::create_directories(in.File(fs::path(name).parent_path().string()));
    fs::copy_file(in.File("clip.rm"), in.File(name + ".rm"));
    expected.insert(name + ".avi");
  }
  fs::remove(in.File("clip.rm"));
  std::vector<std::string> reports;
  std::map<std::string, int> converted;
  for (int k = 1; k <= 3; ++k) {
    reports.push_back(work.File("r" + std::to_string(k) + ".jsonl"));
    const TCliRun run = RunCli({"convert", "-r", "--shard", std::to_string(k) + "/3", "--report",
                                reports.back(), "-o", out.Path(), in.Path()});
    ASSERT_EQ(run.Status, 0) << Show(run);
    for (const std::string& line : clitest::Lines(run.Out))
      if (Contains(line, " -> ")) ++converted[line.substr(line.find("] ") + 2)];
  }
  EXPECT_EQ(converted.size(), 10u);
  for (const auto& [line, times] : converted) EXPECT_EQ(times, 1) << line;
  // With no extra or numbered outputs, no two shards can have written the same name.
  EXPECT_EQ(FilesUnder(out.Path()), expected) << "no output numbered, none shared";
  const TCliRun summary = RunCli(With({"report"}, reports));
  ASSERT_EQ(summary.Status, 0) << Show(summary);
  EXPECT_TRUE(Contains(summary.Out, "files: 10\ndone: 10\n")) << summary.Out;
  const TCliRun csv = RunCli(With({"report", "--csv"}, reports));
  // The CSV holds one header line plus one line per file.
  EXPECT_EQ(clitest::Lines(csv.Out).size(), 11u) << csv.Out;
}

TEST(ArchiveBatch, ReportShowsFailuresAndRefusesWhatItCannotRead) {
  ASSERT_TRUE(fixtures::EnsureLibraries());
  testsupport::TempDir in, out, work;
  const std::string good = MakeClip(in.File("good.rm"), 0.5);
  // A text file named .rm makes one conversion fail, so the run exits 1 and the report holds a
  // failure.
  const std::string bad = in.File("bad.rm");
  ASSERT_TRUE(fixtures::WriteTextFile(bad, "not media"));
  const std::string report = work.File("r.jsonl");
  const TCliRun run = RunCli({"convert", "--report", report, "-o", out.Path(), good, bad});
  EXPECT_EQ(run.Status, 1) << Show(run);
  const TCliRun summary = RunCli({"report", report});
  EXPECT_EQ(summary.Status, 0) << Show(summary);
  EXPECT_TRUE(Contains(summary.Out, "done: 1\nfailed: 1\n")) << summary.Out;
  EXPECT_TRUE(Contains(summary.Out, "failures:\n  " + bad + ": ")) << summary.Out;
  // A report file that cannot be read makes report exit 1 and name the file. report with no file
  // at all is a usage error, exit 2.
  const TCliRun missing = RunCli({"report", report, work.File("none.jsonl")});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_TRUE(Contains(missing.Err, "cannot read " + work.File("none.jsonl"))) << Show(missing);
  EXPECT_EQ(RunCli({"report"}).Status, 2);
}

}  // namespace
