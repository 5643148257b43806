// Outputs are written under a hidden part file and take their name only when
// the run has finished them: a failure leaves nothing, a stopped run keeps its
// closed file, an existing file is replaced only by a finished one, devices
// are written directly, and part files of dead processes are cleared away.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <thread>

#include "EngineRunner.h"
#include "MediaInspect.h"
#include "PartFile.h"

namespace {

namespace fs = std::filesystem;
using enginetest::EngineTest;

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

int PartFiles(const std::string& folder) {
  int count = 0;
  for (const std::string& name : Names(folder))
    count += name.size() > 15 && name.substr(name.size() - 15) == ".reelshift-part" ? 1 : 0;
  return count;
}

class PartFile : public EngineTest {
 protected:
  std::string Source(double seconds = 1) {
    fixtures::FixtureSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.seconds = seconds;
    return Clip("in/clip.rm", spec);
  }
  void SetUp() override {
    EngineTest::SetUp();
    // Inputs go in their own folder, so "out" holds nothing but outputs and part files.
    fs::create_directories(dir.File("in"));
    fs::create_directories(dir.File("out"));
  }
};

TEST_F(PartFile, TheNameAppearsOnlyWhenTheRunHasFinishedTheFile) {
  const std::string input = Source();
  const std::string output = dir.File("out/clip.avi");
  TCustomFFmpeg engine;
  std::string error;
  ASSERT_TRUE(enginetest::Open(engine, {}, input, {}, output, error)) << error;
  EXPECT_FALSE(testsupport::FileExists(output));
  const std::string part = engine.OutputFiles[0].PartName;
  // A part name is the hidden output name followed by "." and this process id, then "@" and a
  // suffix. The suffix is taken from the real name after its last '@'.
  EXPECT_EQ(part, dir.File("out/.clip.avi." + std::to_string(getpid())) + "@" +
                      part.substr(part.rfind('@') + 1));
  EXPECT_TRUE(testsupport::FileExists(part));
  enginetest::Recorder recorder;
  recorder.Attach(engine);
  engine.Start(false);
  const enginetest::Outcome outcome = recorder.Take(engine);
  ASSERT_TRUE(outcome.finished) << outcome.message;
  // After the run the folder holds only the final name; the part file has been renamed onto it.
  EXPECT_EQ(Names(dir.File("out")), std::set<std::string>{"clip.avi"});
  const fixtures::MediaFacts facts = fixtures::Inspect(output);
  ASSERT_TRUE(facts.ok) << facts.error;
  EXPECT_NEAR(facts.duration, 1, 0.2);
}

TEST_F(PartFile, AnExistingFileIsReplacedOnlyByAFinishedOne) {
  const std::string input = Source();
  const std::string output = dir.File("out/old.avi");
  ASSERT_TRUE(fixtures::WriteTextFile(output, std::string(5000, 'x')));
  // A run that fails (the RealMedia muxer refuses MPEG-4 video) leaves the old file.
  const std::string refused = dir.File("out/old.rm");
  ASSERT_TRUE(fixtures::WriteTextFile(refused, std::string(3000, 'y')));
  // The refused run writes to a path that already holds a 3000-byte file, which must survive the
  // failure.
  const enginetest::Outcome failed = enginetest::Convert(input, {{"vcodec", "mpeg4"}}, refused);
  ASSERT_TRUE(failed.opened) << failed.openError;
  EXPECT_TRUE(failed.exception);
  EXPECT_EQ(testsupport::FileSize(refused), 3000) << "a failed run replaces nothing";

  TCustomFFmpeg engine;
  std::string error;
  ASSERT_TRUE(enginetest::Open(engine, {}, input, {}, output, error)) << error;
  EXPECT_EQ(testsupport::FileSize(output), 5000) << "opening the output leaves the old file";
  enginetest::Recorder recorder;
  recorder.Attach(engine);
  engine.Start(false);
  ASSERT_TRUE(recorder.Take(engine).finished);
  EXPECT_TRUE(fixtures::Inspect(output).ok) << "the finished conversion replaced it";
  EXPECT_EQ(PartFiles(dir.File("out")), 0);
}

TEST_F(PartFile, AStoppedRunKeepsItsClosedFileUnderTheName) {
  const std::string input = Source(3);
  const std::string output = dir.File("out/stopped.avi");
  TCustomFFmpeg engine;
  std::string error;
  // "re" reads the input at its own rate, so the three-second run lasts long enough to be stopped
  // part way.
  ASSERT_TRUE(enginetest::Open(engine, {{"re", ""}}, input, {}, output, error)) << error;
  enginetest::Recorder recorder;
  recorder.Attach(engine);
  // With true, Start returns a worker that must be resumed before the run begins.
  TFFmpegThread* worker = engine.Start(true);
  ASSERT_NE(worker, nullptr);
  worker->Resume();
  // The lambda polls progress until one second of output is reported, and the loop also ends if
  // the engine stops first.
  const auto written = [&] {
    const std::vector<enginetest::Progress> progress = recorder.Take(engine).progress;
    return !progress.empty() && progress.back().current >= 1000;
  };
  while (!written() && engine.Running) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(testsupport::FileExists(output)) << "not finished yet";
  engine.StopTask();
  ASSERT_TRUE(recorder.Wait(60));
  const enginetest::Outcome outcome = recorder.Take(engine);
  EXPECT_FALSE(outcome.finished);
  EXPECT_FALSE(outcome.exception) << outcome.message;
  const fixtures::MediaFacts facts = fixtures::Inspect(output);
  ASSERT_TRUE(facts.ok) << facts.error;
  // Stopping before the end gives a file shorter than the three-second source, kept under the
  // final name.
  EXPECT_LT(facts.duration, 2.9);
  EXPECT_EQ(PartFiles(dir.File("out")), 0);
}

// A device through a link, and a pipe: never renamed, never removed.
TEST_F(PartFile, DevicesAndPipesAreWrittenDirectly) {
  const std::string input = Source(0.3);
  const std::string link = dir.File("out/null.avi");
  // The output name is a symlink to /dev/null; it must stay a link after the run.
  ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
  const std::string fifo = dir.File("out/fifo.avi");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& output : {link, fifo}) {
    SCOPED_TRACE(output);
    std::thread reader;
    if (output == fifo)
      reader = std::thread([&] {
        FILE* f = std::fopen(fifo.c_str(), "rb");
        char buffer[4096];
        while (f && std::fread(buffer, 1, sizeof buffer, f) > 0) {
        }
        if (f) std::fclose(f);
      });
    TCustomFFmpeg engine;
    std::string error;
    ASSERT_TRUE(enginetest::Open(engine, {}, input, {}, output, error)) << error;
    // An empty PartName means the output is written directly under its own name.
    EXPECT_EQ(engine.OutputFiles[0].PartName, "");
    enginetest::Recorder recorder;
    recorder.Attach(engine);
    engine.Start(false);
    if (reader.joinable()) reader.join();
    EXPECT_TRUE(recorder.Take(engine).finished);
    struct stat info {};
    // lstat inspects the link itself rather than /dev/null, showing that the name was never
    // replaced.
    ASSERT_EQ(lstat(output.c_str(), &info), 0);
    EXPECT_TRUE(output == link ? S_ISLNK(info.st_mode) : S_ISFIFO(info.st_mode));
  }
  EXPECT_EQ(PartFiles(dir.File("out")), 0);
}

// The child exits at once and is reaped, so its pid belongs to no running process unless the pid
// has been reused.
pid_t DeadProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST_F(PartFile, PartFilesOfDeadProcessesOnThisHostAreRemovedByTheNextOpening) {
  const std::string input = Source(0.3);
  const std::string out = dir.File("out");
  // A path for any pid is built only to learn this host's "@…" suffix.
  const std::string ours = engine::PartFilePath(out + "/a.avi", 1);
  const std::string host = ours.substr(ours.rfind('@'));  // "@host.reelshift-part"
  const std::string dead = std::to_string(DeadProcess());
  const std::set<std::string> kept = {
      ".b.avi.1" + host,                               // a live process (init)
      ".c.avi." + dead + "@elsewhere.reelshift-part",  // another host's: cannot tell
      ".d.avi." + dead + ".txt",                       // not a part file
      "e.avi." + dead + host,                          // not hidden
  };
  // Both forms are cleared for a dead pid on this host: the plain one and one with a "-3" counter.
  const std::set<std::string> removed = {".a.avi." + dead + host, ".f.avi." + dead + "-3" + host};
  for (const std::string& name : kept) ASSERT_TRUE(fixtures::WriteTextFile(out + "/" + name, "x"));
  for (const std::string& name : removed)
    ASSERT_TRUE(fixtures::WriteTextFile(out + "/" + name, "x"));
  const std::string output = out + "/new.avi";
  // The clean-up happens when this output is opened, in the same folder.
  const enginetest::Outcome outcome = enginetest::Convert(input, {}, output);
  ASSERT_TRUE(outcome.finished) << outcome.openError << outcome.message;
  std::set<std::string> expected = kept;
  expected.insert("new.avi");
  EXPECT_EQ(Names(out), expected);
}

TEST_F(PartFile, TwoEnginesOfOneProcessWritingOneNameUseTwoPartFiles) {
  const std::string input = Source(0.3);
  const std::string output = dir.File("out/same.avi");
  TCustomFFmpeg first, second;
  std::string error;
  ASSERT_TRUE(enginetest::Open(first, {}, input, {}, output, error)) << error;
  ASSERT_TRUE(enginetest::Open(second, {}, input, {}, output, error)) << error;
  EXPECT_NE(first.OutputFiles[0].PartName, second.OutputFiles[0].PartName);
  // The second engine's part name gets a "-2" counter before the '@' to keep the two apart.
  EXPECT_NE(second.OutputFiles[0].PartName.find("-2@"), std::string::npos);
  // Released without running, each engine removes its own unfinished part file.
  first.ReleaseAll();
  second.ReleaseAll();
  EXPECT_EQ(Names(dir.File("out")), std::set<std::string>{}) << "unfinished parts are removed";
}

}  // namespace
