// reelshift-cli transcode run as a program: the argument errors, a normal run
// with its progress lines, an option the table lacks, and Ctrl-C during a run
// and while the input is still opening.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CliRun.h"
#include "FixtureMaker.h"
#include "MediaInspect.h"
#include "TestSupport.h"

namespace {

using clitest::RunCli;
using clitest::Contains;
using clitest::Show;
using clitest::TCliRun;

constexpr const char* kSample = "rv40-cook-576x324-2m19s.rmvb";
const std::string kUsage =
    "usage: reelshift-cli transcode [OPTION [VALUE]]... -i INPUT [OPTION [VALUE]]... OUTPUT\n";

std::string MakeClip(const testsupport::TempDir& dir, double seconds) {
  fixtures::FixtureSpec spec;
  spec.path = dir.File("clip.rm");
  spec.seconds = seconds;
  std::string error;
  EXPECT_TRUE(fixtures::MakeFixture(spec, &error)) << error;
  return spec.path;
}

TEST(TranscodeRun, ArgumentErrorsExitTwoAndSayWhy) {
  testsupport::TempDir dir;
  const std::string output = dir.File("out.avi");
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"-vcodec", "mpeg4"}, kUsage},
      {{"-vcodec", "mpeg4", output}, "unexpected argument: " + output + "\n"},
      {{"-i", "in.rm"}, kUsage},
      {{"-i", "in.rm", "-vcodec"}, "option -vcodec needs a value\n"},
      {{"-vcodec"}, "option -vcodec needs a value\n"},
      {{"-i", "a.rm", "-i", "b.rm", output}, "transcode takes exactly one -i INPUT\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"transcode"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const TCliRun run = RunCli(arguments);
    EXPECT_EQ(run.Status, 2) << Show(run);
    EXPECT_EQ(run.Err, c.error) << Show(run);
    EXPECT_FALSE(testsupport::FileExists(output));
  }
}

// -an is a flag of the table; "g" is not in the table, so it takes a value and
// goes to the library's own options: key pictures every 5 pictures.
TEST(TranscodeRun, ARunPrintsProgressAndItsOutputAndPassesOtherOptionsOn) {
  ASSERT_TRUE(fixtures::EnsureLibraries());
  testsupport::TempDir dir;
  const std::string clip = MakeClip(dir, 2);
  const std::string output = dir.File("out.avi");
  const TCliRun run =
      RunCli({"transcode", "-i", clip, "-an", "-g", "5", "-vcodec", "mpeg4", output});
  ASSERT_EQ(run.Status, 0) << Show(run);
  bool progress = false;
  for (const std::string& line : clitest::Lines(run.Out))
    progress = progress || (line.rfind("frame=", 0) == 0 && Contains(line, " bitrate="));
  EXPECT_TRUE(progress) << run.Out;
  EXPECT_TRUE(Contains(run.Out, "\noutput: " + output + "\n")) << run.Out;
  const fixtures::MediaFacts facts = fixtures::Inspect(output);
  ASSERT_TRUE(facts.ok) << facts.error;
  EXPECT_EQ(facts.Count("audio"), 0);
  ASSERT_NE(facts.First("video"), nullptr);
  EXPECT_EQ(facts.First("video")->codec, "mpeg4");
  std::vector<int> keys;
  int index = 0;
  fixtures::DecodeFrames(output, "video", [&](const AVFrame* f) {
    if (f->key_frame) keys.push_back(index);
    ++index;
  });
  EXPECT_EQ(keys, (std::vector<int>{0, 5, 10, 15, 20, 25, 30, 35, 40, 45}));
}

TEST(TranscodeRun, CtrlCDuringARunFinishesAPlayableOutput) {
  REQUIRE_MEDIA(kSample);
  testsupport::TempDir dir;
  const std::string output = dir.File("stopped.mp4");
  clitest::TCliOptions options;
  options.InterruptWhen = [](const std::string& out) { return Contains(out, "frame="); };
  const TCliRun run = RunCli({"transcode", "-i", testsupport::MediaPath(kSample), "-vcodec",
                              "mpeg4", "-acodec", "aac", output},
                             options);
  EXPECT_EQ(run.Status, 130) << Show(run);
  EXPECT_TRUE(Contains(run.Out, "output: " + output + "\n")) << run.Out;
  const fixtures::MediaFacts facts = fixtures::Inspect(output);
  ASSERT_TRUE(facts.ok) << "an MP4 reads only with its trailer: " << facts.error;
  ASSERT_NE(facts.First("video"), nullptr);
  EXPECT_GT(facts.First("video")->packets, 0);
  EXPECT_LT(facts.duration, 130);
  EXPECT_GT(fixtures::DecodeFrames(output, "video", nullptr), 0);
}

// The input is a pipe that the test fills only after the Ctrl-C, so the
// interruption reaches the command while it is still opening its input.
class SlowInput {
 public:
  SlowInput(const std::string& path, const std::string& content)
      : path_(path), content_(content) {
    std::signal(SIGPIPE, SIG_IGN);  // a writer whose reader is gone gets EPIPE
    ready_ = mkfifo(path.c_str(), 0600) == 0;
    if (ready_) writer_ = std::thread([this] { Write(); });
  }
  ~SlowInput() { Finish(); }
  bool Ready() const { return ready_; }
  // Whether the command has opened the pipe.
  bool Opened() {
    std::lock_guard<std::mutex> guard(lock_);
    return opened_;
  }
  // Lets the writer go on: the content follows and the pipe is closed.
  void Release() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      released_ = true;
    }
    changed_.notify_all();
  }
  // Releases the writer and waits for it; a writer still waiting for a reader
  // gets one here and gives up.
  void Finish() {
    Release();
    const int reader = Opened() || !ready_ ? -1 : open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    if (writer_.joinable()) writer_.join();
    if (reader >= 0) close(reader);
  }

 private:
  void Write() {
    const int fd = open(path_.c_str(), O_WRONLY);  // returns once a reader opens the pipe
    if (fd < 0) return;
    std::unique_lock<std::mutex> guard(lock_);
    const bool readByCommand = !released_;
    opened_ = readByCommand;
    changed_.notify_all();
    changed_.wait(guard, [this] { return released_; });
    guard.unlock();
    for (size_t done = 0; readByCommand && done < content_.size();) {
      const ssize_t n = write(fd, content_.data() + done, content_.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fd);
  }

  std::string path_, content_;
  bool ready_ = false;
  std::mutex lock_;
  std::condition_variable changed_;
  bool opened_ = false, released_ = false;
  std::thread writer_;
};

TEST(TranscodeRun, CtrlCWhileTheInputOpensEndsBeforeTheConversion) {
  ASSERT_TRUE(fixtures::EnsureLibraries());
  testsupport::TempDir dir;
  std::ifstream in(MakeClip(dir, 1), std::ios::binary);
  SlowInput input(dir.File("slow.rm"), std::string((std::istreambuf_iterator<char>(in)),
                                                   std::istreambuf_iterator<char>()));
  ASSERT_TRUE(input.Ready());
  const std::string output = dir.File("out.avi");
  clitest::TCliOptions options;
  options.InterruptWhen = [&](const std::string&) { return input.Opened(); };
  options.OnInterrupt = [&] { input.Release(); };
  const TCliRun run =
      RunCli({"transcode", "-i", dir.File("slow.rm"), "-vcodec", "mpeg4", output}, options);
  input.Finish();
  EXPECT_EQ(run.Status, 130) << "not ended by the signal's default action\n" << Show(run);
  EXPECT_TRUE(Contains(run.Err, "interrupted before the conversion started\n")) << run.Err;
  EXPECT_FALSE(testsupport::FileExists(output)) << "no empty output is left behind";
}

}  // namespace
