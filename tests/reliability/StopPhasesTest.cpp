// A stop through the conversion component in each phase of a file, and a
// pause of ten seconds. A stop while the file opens or in its first second
// ends it "Abort" (not finished) with a clearly shorter output; a stop that
// lands while the decoder and the encoders are drained, after the last packet
// was read, still ends it not finished, with every picture read before the
// stop in the output. Never a failure, always within a bounded time, and the
// output is finished and opens.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "FixtureMaker.h"
#include "MediaConverter.h"
#include "MediaInspect.h"
#include "ReliabilitySupport.h"
#include "TestSupport.h"

namespace {

using namespace reliability;
using namespace std::chrono_literals;

constexpr double kClipSeconds = 6;

// Public: the phase table reaches into the fixture.
class StopPhases : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(fixtures::EnsureLibraries());
    ASSERT_TRUE(converter.LoadLibraries("", true)) << converter.LastError();
    converter.SetProgressInterval(100);
    converter.OnProgress = [this](int, int frames, int, int current, float, float, int64_t,
                                  int total) {
      Change([&] {
        frames_ = frames;
        currentMs_ = current;
        totalMs_ = total;
      });
    };
    converter.OnTerminate = [this](int index, bool finished, bool exception,
                                   const std::string& message) {
      Change([&] {
        if (index < 0) {
          batchEnded_ = true;
          return;
        }
        ++ends_;
        finished_ = finished;
        exception_ = exception;
        message_ = message;
      });
    };
    // On the worker thread, for each decoded picture of a task with the custom
    // hook: the picture to stop at holds the run there until the stop is sent.
    converter.OnCustomHook = [this](int, TBitmap*, int picture, int64_t, bool& update, bool&) {
      update = false;
      std::unique_lock<std::mutex> guard(lock_);
      if (picture != stopAtPicture_) return;
      atStopPicture_ = true;
      changed_.notify_all();
      changed_.wait_for(guard, 60s, [this] { return stopSent_; });
    };
    clip = MakeClip(dir.File("clip.rm"), kClipSeconds);
    digest = testsupport::Sha256(clip);
  }

  void TearDown() override {
    Change([this] { stopSent_ = true; });  // a held hook lets go
    converter.ClearTasks();
    converter.UnassignEvents();
    EXPECT_EQ(testsupport::Sha256(clip), digest) << "the source is unchanged";
  }

  // The source (at its own pace when `paced`: the input's rate is kept), into
  // MPEG-4 and MP2, or MPEG-4 with B-frames and no audio.
  void Start(const std::string& source, const std::string& to, bool paced, bool hook = false,
             bool reordered = false) {
    Change([this] {
      ends_ = frames_ = currentMs_ = totalMs_ = 0;
      batchEnded_ = atStopPicture_ = stopSent_ = false;
    });
    TInputOptions input;
    InitInputOptions(input);
    if (paced) input.ExtOptions = "re";
    const int index = converter.AddInputFile(source, &input);
    ASSERT_GE(index, 0) << converter.LastError();
    TOutputOptions options;
    InitOutputOptions(options);
    options.VideoCodec = "mpeg4";
    options.AudioCodec = "mp2";
    options.CustomHook = hook;
    if (reordered) {
      options.ExtOptions = "bf=2";
      options.DisableAudio = true;
    }
    ASSERT_TRUE(converter.SetOutputFile(index, to, &options)) << converter.LastError();
    converter.StartConvert(1);
  }

  // The clip as MPEG-4 video with B-frames: its decoder gives each reference
  // picture only when the next one arrives, so the last picture comes out of
  // the decoder only when it is drained, after the last packet was read.
  std::string ReorderedClip() {
    const std::string path = dir.File("reordered.avi");
    Start(clip, path, false, false, true);
    EXPECT_TRUE(WaitForEnd());
    EXPECT_TRUE(finished_) << message_;
    converter.ClearTasks();
    return path;
  }

  template <typename Condition>
  bool WaitUntil(Condition condition, std::chrono::seconds limit = 30s) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, limit, condition);
  }
  bool WaitForEnd() {
    return WaitUntil([this] { return batchEnded_; }, 60s);
  }
  int CurrentMs() {
    std::lock_guard<std::mutex> guard(lock_);
    return currentMs_;
  }
  int Frames() {
    std::lock_guard<std::mutex> guard(lock_);
    return frames_;
  }

  template <typename Body>
  void Change(Body body) {
    std::lock_guard<std::mutex> guard(lock_);
    body();
    changed_.notify_all();
  }

  testsupport::TempDir dir;
  std::string clip;
  std::string digest;
  const std::string output = dir.File("clip.avi");
  TMediaConverter converter;

  std::mutex lock_;
  std::condition_variable changed_;
  int frames_ = 0;
  int currentMs_ = 0;
  int totalMs_ = 0;
  int ends_ = 0;
  bool finished_ = false;
  bool exception_ = false;
  std::string message_;
  bool batchEnded_ = false;
  int stopAtPicture_ = -1;
  bool atStopPicture_ = false;
  bool stopSent_ = false;
};

TEST_F(StopPhases, AStopInEachPhaseEndsTheFileNotFinishedWithAFinishedOutput) {
  const std::string reordered = ReorderedClip();
  const fixtures::MediaFacts source = fixtures::Inspect(reordered);
  ASSERT_TRUE(source.ok && source.First("video")) << source.error;
  const int64_t pictures = source.First("video")->packets;
  ASSERT_GT(pictures, 10);
  int bPictures = 0;
  fixtures::DecodeFrames(reordered, "video",
                         [&](const AVFrame* f) { bPictures += f->pict_type == AV_PICTURE_TYPE_B; });
  ASSERT_GT(bPictures, 0) << "no B-frames: the decoder would give the last picture before the drain";
  stopAtPicture_ = static_cast<int>(pictures);

  const struct {
    const char* Phase;
    std::string Source;
    bool Paced, Hook;
    std::function<void(StopPhases&)> WaitForPhase;
    // Short: clearly shorter than the whole; otherwise every picture read
    // before the stop is there.
    bool Short;
  } phases[] = {
      {"opening", clip, true, false, [](StopPhases&) {}, true},
      {"the first second", clip, true, false,
       [](StopPhases& t) {
         ASSERT_TRUE(t.WaitUntil([&t] { return t.currentMs_ >= 200; }));
         EXPECT_LT(t.CurrentMs(), 1000);
       },
       true},
      {"the drain", reordered, false, true,
       [](StopPhases& t) {
         ASSERT_TRUE(t.WaitUntil([&t] { return t.atStopPicture_ || t.batchEnded_; }));
         ASSERT_TRUE(t.atStopPicture_) << "the last picture never reached the hook";
       },
       false},
  };
  for (const auto& p : phases) {
    SCOPED_TRACE(p.Phase);
    std::filesystem::remove(output);
    Start(p.Source, output, p.Paced, p.Hook);
    p.WaitForPhase(*this);
    bool endedBeforeStop = true;
    Change([&] { endedBeforeStop = ends_ > 0 || batchEnded_; });
    EXPECT_FALSE(endedBeforeStop) << "the run had ended before the stop";
    converter.StopConvert();
    Change([this] { stopSent_ = true; });
    ASSERT_TRUE(WaitForEnd()) << "the stopped file did not end";
    EXPECT_EQ(ends_, 1);
    EXPECT_FALSE(exception_) << message_;
    EXPECT_FALSE(finished_) << "the stop took effect";
    const fixtures::MediaFacts facts = fixtures::Inspect(output);
    ASSERT_TRUE(facts.ok) << "the output is finished: " << facts.error;
    const fixtures::StreamFacts* video = facts.First("video");
    ASSERT_TRUE(video);
    std::printf("stop during %s: %s, %.2f s and %lld pictures of output\n", p.Phase,
                finished_ ? "Done" : "Abort", facts.duration, static_cast<long long>(video->packets));
    std::string why;
    if (video->packets > 0 || !p.Short) {
      EXPECT_TRUE(Playable(output, why)) << why;
    }
    if (p.Short) {
      EXPECT_LT(facts.duration, kClipSeconds / 2);
      EXPECT_LT(video->packets, pictures / 2);
    } else {
      // The picture held at the stop is not encoded; all the others are.
      EXPECT_GE(video->packets, pictures - 1);
      EXPECT_LE(video->packets, pictures);
    }
    converter.ClearTasks();
  }
}

TEST_F(StopPhases, TenSecondsOfPauseHoldTheFileAndResumeCompletesIt) {
  Start(clip, output, true);
  // Paused once the file under way holds bytes (the muxer writes in blocks).
  ASSERT_TRUE(WaitUntil([this] { return currentMs_ >= 500 && BytesWritten(output) > 0; }));
  converter.PauseConvert();
  std::this_thread::sleep_for(300ms);  // what was under way settles
  const int frames = Frames();
  const int64_t size = BytesWritten(output);
  EXPECT_GT(size, 0) << "the file under way was measured";
  std::this_thread::sleep_for(10s);
  EXPECT_EQ(Frames(), frames) << "no frame while paused";
  EXPECT_EQ(BytesWritten(output), size) << "no byte while paused";
  EXPECT_FALSE(batchEnded_);
  converter.ResumeConvert();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_TRUE(finished_);
  EXPECT_FALSE(exception_) << message_;
  std::string why;
  ASSERT_TRUE(Playable(output, why)) << why;
  EXPECT_NEAR(fixtures::Inspect(output).duration, kClipSeconds, 0.5);
}

}  // namespace
