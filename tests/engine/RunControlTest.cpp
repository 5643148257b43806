// Run control of one engine: preparation and the option state, start and its
// refusals, stopping, termination delivered exactly once, and what release
// removes.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "FFmpeg.h"
#include "FixtureMaker.h"
#include "OutputSafety.h"
#include "TestSupport.h"

namespace {

// What an engine reported. Declared before the engine it watches, so that it
// outlives every handler call the engine's destruction may still make.
struct Recorder {
  std::mutex lock;
  std::condition_variable terminated;
  std::vector<std::pair<int, std::string>> logs;
  int terminations = 0;
  std::thread::id terminatedOn;
  int policy = -1;  // the scheduling policy of the thread that delivered the termination

  void Attach(TCustomFFmpeg& engine) {
    engine.LogHandler = [this](TCustomFFmpeg*, int level, const std::string& msg) {
      std::lock_guard<std::mutex> guard(lock);
      logs.emplace_back(level, msg);
    };
    engine.TerminateHandler = [this](TCustomFFmpeg*) {
      std::lock_guard<std::mutex> guard(lock);
      terminatedOn = std::this_thread::get_id();
      policy = sched_getscheduler(0);
      ++terminations;
      terminated.notify_all();
    };
  }
  bool WaitForTermination() {
    std::unique_lock<std::mutex> guard(lock);
    return terminated.wait_for(guard, std::chrono::seconds(120), [this] { return terminations > 0; });
  }
  int Terminations() {
    std::lock_guard<std::mutex> guard(lock);
    return terminations;
  }
};

// Whether this system lets a thread lower itself to the idle policy.
bool IdlePolicyAllowed() {
  bool allowed = false;
  std::thread([&allowed] {
    sched_param param{};
    allowed = sched_setscheduler(0, SCHED_IDLE, &param) == 0;
  }).join();
  return allowed;
}

// A short RealVideo 2 and AC-3 clip.
std::string MakeClip(const testsupport::TempDir& dir, double seconds = 0.3) {
  fixtures::FixtureSpec spec;
  spec.path = dir.File("clip.rm");
  spec.width = 160;
  spec.height = 120;
  spec.seconds = seconds;
  std::string error;
  EXPECT_TRUE(fixtures::MakeFixture(spec, &error)) << error;
  return spec.path;
}

// Prepares the engine and opens the clip and a stream-copy output.
bool OpenCopy(TCustomFFmpeg& engine, const std::string& clip, const std::string& output) {
  engine.PrepareTask();
  if (!engine.OpenInputFile(clip)) return false;
  engine.ParseOption("vcodec", "copy");
  engine.ParseOption("acodec", "copy");
  return engine.OpenOutputFile(output);
}

class RunControl : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fixtures::EnsureLibraries()); }
};

TEST_F(RunControl, PrepareAllocatesTheOptionContexts) {
  TCustomFFmpeg engine;
  EXPECT_EQ(engine.FormatOptionContext, nullptr);
  engine.PrepareTask();
  for (auto& context : engine.CodecOptionContexts) EXPECT_NE(context, nullptr);
  EXPECT_EQ(engine.CodecOptionContexts[0]->codec_type, AVMEDIA_TYPE_VIDEO);
  EXPECT_EQ(engine.CodecOptionContexts[1]->codec_type, AVMEDIA_TYPE_AUDIO);
  EXPECT_EQ(engine.CodecOptionContexts[3]->codec_type, AVMEDIA_TYPE_SUBTITLE);
  EXPECT_NE(engine.FormatOptionContext, nullptr);
  EXPECT_NE(engine.ScalerOptionContext, nullptr);
  EXPECT_EQ(engine.TotalDurationMs, -1);
  EXPECT_EQ(engine.BitBufferSize, 262144);
}

TEST_F(RunControl, ResetOptionsRestoresDefaults) {
  TCustomFFmpeg engine;
  engine.PrepareTask();
  engine.FrameWidth = 640;
  engine.AudioSampleRate = 8000;
  engine.VideoCodecName = "mpeg4";
  engine.NbStreamMaps = 3;
  engine.RecordingTime = 5;
  engine.ResetOptions();
  EXPECT_EQ(engine.FrameWidth, 0);
  EXPECT_EQ(engine.AudioSampleRate, 44100);
  EXPECT_EQ(engine.VideoCodecName, "");
  EXPECT_EQ(engine.NbStreamMaps, 0);
  EXPECT_EQ(engine.RecordingTime, INT64_MAX);
  EXPECT_EQ(engine.PadColor[0], 16);
  EXPECT_EQ(engine.VideoSyncMethod, -1);
  EXPECT_FLOAT_EQ(engine.MuxPreload, 0.5f);
}

// A task leaves nothing of its option state behind: prepared again, the
// engine compares equal, field by field, to a freshly prepared one.
TEST_F(RunControl, PreparingAgainGivesAFreshEnginesOptionState) {
  testsupport::TempDir dir;
  const std::string clip = MakeClip(dir);
  TCustomFFmpeg used;
  used.PrepareTask();
  const std::vector<std::pair<std::string, std::string>> before = {
      {"itsscale", "1:1.5"}, {"itsoffset", "0.1"}, {"map", "0.0"}, {"map", "0.1"},
      {"map_meta_data", "0:0"}, {"g", "5"}, {"flags", "+SCAN_OFFSET"}};
  const std::vector<std::pair<std::string, std::string>> after = {
      {"itsscale", "0:2"}, {"vcodec", "mpeg4"}, {"acodec", "mp2"}, {"s", "96x64"},
      {"padtop", "8"}, {"padcolor", "255"}, {"ar", "22050"}, {"t", "1"},
      {"title", "used"}, {"vsync", "1"}, {"async", "1"}};
  for (auto& [name, value] : before) used.ParseOption(name, value);
  ASSERT_TRUE(used.OpenInputFile(clip)) << used.LastError;
  for (auto& [name, value] : after) used.ParseOption(name, value);
  ASSERT_TRUE(used.OpenOutputFile(dir.File("used.avi"))) << used.LastError;
  used.Start(false);
  ASSERT_TRUE(used.Finished) << used.ExceptionMessage;
  used.PrepareTask();

  TCustomFFmpeg fresh;
  fresh.PrepareTask();
  EXPECT_EQ(used.InputFilesTsScale[0][1], 0.0);
  EXPECT_EQ(used.InputFilesTsScale[1][0], 0.0);
  EXPECT_TRUE(static_cast<const TFFmpegOptions&>(used) == static_cast<const TFFmpegOptions&>(fresh));
  EXPECT_EQ(used.NbInputFiles, 0);
  EXPECT_EQ(used.NbOutputFiles, 0);
  for (int64_t offset : used.InputFilesTsOffset) EXPECT_EQ(offset, 0);
  EXPECT_TRUE(used.GenericOptionNames.empty());
  EXPECT_TRUE(used.PrivateOptions.Empty());
  EXPECT_EQ(used.BitBufferSize, fresh.BitBufferSize);
  EXPECT_FALSE(used.ExceptionRaised);
  EXPECT_FALSE(used.Terminated);
}

// Start refuses a task without an output or without an input: the message is
// logged at level -1 and recorded, the task ends exactly once on the caller's
// thread, no worker is made, and an output that got no byte is removed.
TEST_F(RunControl, StartRefusalsEndTheTaskOnceWithoutAThread) {
  testsupport::TempDir dir;
  const std::string clip = MakeClip(dir);
  struct Case {
    bool input, output;
    std::string message;
  } cases[] = {{false, false, "Must supply at least one output file"},
               {true, false, "Must supply at least one output file"},
               {false, true, "Must supply at least one input file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input ? "an input" : "no input") +
                 (c.output ? ", an output" : ", no output"));
    const std::string output = dir.File("refused.avi");
    Recorder rec;
    TCustomFFmpeg engine;
    engine.PrepareTask();
    if (c.input) {
      ASSERT_TRUE(engine.OpenInputFile(clip)) << engine.LastError;
    }
    if (c.output) {
      ASSERT_TRUE(engine.OpenOutputFile(output)) << engine.LastError;
      ASSERT_TRUE(testsupport::FileExists(engine.OutputFiles[0].PartName));
    }
    rec.Attach(engine);
    EXPECT_EQ(engine.Start(true), nullptr);
    EXPECT_EQ(rec.Terminations(), 1);
    EXPECT_EQ(rec.terminatedOn, std::this_thread::get_id());
    ASSERT_EQ(rec.logs.size(), 1u);
    EXPECT_EQ(rec.logs[0], std::make_pair(-1, c.message));
    EXPECT_TRUE(engine.ExceptionRaised);
    EXPECT_EQ(engine.ExceptionMessage, c.message);
    EXPECT_TRUE(engine.Terminated);
    EXPECT_FALSE(engine.Running);
    EXPECT_EQ(engine.WorkerThread, nullptr);
    EXPECT_EQ(engine.NbInputFiles, 0);
    EXPECT_EQ(engine.NbOutputFiles, 0);
    EXPECT_FALSE(testsupport::FileExists(output));
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      EXPECT_EQ(entry.path().extension(), ".rm") << "no part file is left: " << entry.path();
    // A terminated engine cannot be started again, nor stopped a second time.
    EXPECT_EQ(engine.Start(true), nullptr);
    EXPECT_EQ(engine.Start(false), nullptr);
    engine.StopTask();
    EXPECT_EQ(rec.Terminations(), 1);
  }
}

TEST_F(RunControl, StartOnARunningTaskChangesNothing) {
  testsupport::TempDir dir;
  const std::string clip = MakeClip(dir);
  Recorder rec;
  {
    TCustomFFmpeg engine;
    ASSERT_TRUE(OpenCopy(engine, clip, dir.File("out.rm"))) << engine.LastError;
    rec.Attach(engine);
    TFFmpegThread* worker = engine.Start(true);
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(worker->Suspended()) << "the caller resumes the worker";
    EXPECT_EQ(engine.Start(true), nullptr);
    EXPECT_EQ(engine.Start(false), nullptr);
    EXPECT_EQ(engine.WorkerThread, worker);
    EXPECT_TRUE(engine.Running);
    EXPECT_EQ(engine.NbOutputFiles, 1);
    engine.StopTask();  // resumes the suspended worker, which sees the request
    ASSERT_TRUE(rec.WaitForTermination());
    EXPECT_FALSE(engine.Finished);
    EXPECT_FALSE(engine.ExceptionRaised) << engine.ExceptionMessage;
  }
  EXPECT_EQ(rec.Terminations(), 1);
}

// A task that never started ends once, on a thread of its own at the idle
// priority (where the system lets a thread take it).
TEST_F(RunControl, StopTaskOnAnIdleTaskTerminatesOnceFromAnIdleThread) {
  Recorder rec;
  {
    TCustomFFmpeg engine;
    engine.PrepareTask();
    rec.Attach(engine);
    engine.StopTask();
    engine.StopTask();
    ASSERT_TRUE(rec.WaitForTermination());
    EXPECT_NE(rec.terminatedOn, std::this_thread::get_id());
    if (IdlePolicyAllowed()) {
      EXPECT_EQ(rec.policy, SCHED_IDLE);
    }
    EXPECT_FALSE(engine.Finished);
    EXPECT_FALSE(engine.ExceptionRaised);
    EXPECT_TRUE(engine.Terminated);
    EXPECT_EQ(engine.Start(false), nullptr);
    engine.StopTask();
  }  // destruction joins every thread the engine started
  EXPECT_EQ(rec.Terminations(), 1);
}

// StopTask keeps coming from the component's thread while runs end on their
// workers: whichever side is first, each task ends exactly once.
TEST_F(RunControl, StopTaskRacingTheEndOfARunTerminatesOnce) {
  testsupport::TempDir dir;
  const std::string clip = MakeClip(dir, 0.2);
  for (int task = 0; task < 400; ++task) {
    Recorder rec;
    {
      TCustomFFmpeg engine;
      ASSERT_TRUE(OpenCopy(engine, clip, dir.File("out.rm"))) << engine.LastError;
      rec.Attach(engine);
      TFFmpegThread* worker = engine.Start(true);
      ASSERT_NE(worker, nullptr);
      worker->Resume();
      while (rec.Terminations() == 0) engine.StopTask();
      for (int i = 0; i < 1000; ++i) engine.StopTask();
    }
    ASSERT_EQ(rec.Terminations(), 1) << "task " << task;
  }
}

// An output context opened on `name` by hand, as OpenOutputFile leaves it.
AVFormatContext* OpenBareOutput(TCustomFFmpeg& engine, const std::string& name) {
  AVFormatContext* oc = nullptr;
  if (ml::avformat_alloc_output_context2(&oc, nullptr, "avi", name.c_str()) < 0) return nullptr;
  engine.OutputFiles[engine.NbOutputFiles++].Context.reset(oc);
  if (ml::avio_open(&oc->pb, name.c_str(), AVIO_FLAG_WRITE) < 0) return nullptr;
  return oc;
}

// The device row goes through a link in the test's folder: a fault could only
// remove the link.
TEST_F(RunControl, ReleaseDeletesAnEmptyOutputAndKeepsAWrittenOneAndDevices) {
  testsupport::TempDir dir;
  struct Case {
    const char* name;
    const char* device;  // the link's target, or none
    bool write;
    bool kept;
  } cases[] = {{"empty.avi", nullptr, false, false},
               {"written.avi", nullptr, true, true},
               {"null.avi", "/dev/null", false, true}};
  for (const Case& c : cases) {
    const std::string name = dir.File(c.name);
    if (c.device) {
      ASSERT_EQ(symlink(c.device, name.c_str()), 0);
    }
    TCustomFFmpeg engine;
    engine.PrepareTask();
    AVFormatContext* oc = OpenBareOutput(engine, name);
    ASSERT_NE(oc, nullptr) << name;
    if (c.write) {
      static const unsigned char bytes[16] = {1, 2, 3};
      ml::avio_write(oc->pb, bytes, sizeof bytes);
    }
    engine.ReleaseAll();
    EXPECT_EQ(engine.NbOutputFiles, 0);
    struct stat info {};
    EXPECT_EQ(lstat(name.c_str(), &info) == 0, c.kept) << name;
  }
}

// An output that got no packet in a run that was not stopped is no result;
// its file is removed, a device it names is not.
TEST_F(RunControl, NothingEncodedRemovesTheFileButNeverADevice) {
  testsupport::TempDir dir;
  for (const char* device : {static_cast<const char*>(nullptr), "/dev/null"}) {
    const std::string name = dir.File(device ? "null.avi" : "headers.avi");
    if (device) {
      ASSERT_EQ(symlink(device, name.c_str()), 0);
    }
    TCustomFFmpeg engine;
    engine.PrepareTask();
    AVFormatContext* oc = OpenBareOutput(engine, name);
    ASSERT_NE(oc, nullptr) << name;
    ASSERT_NE(ml::avformat_new_stream(oc, nullptr), nullptr);
    static const unsigned char header[16] = {'R', 'I', 'F', 'F'};
    ml::avio_write(oc->pb, header, sizeof header);
    ml::avio_flush(oc->pb);
    EXPECT_EQ(engine::UnsoundOutputs({oc}, false),
              name + ": nothing was encoded (the input holds no media that could be read)");
    struct stat info {};
    EXPECT_EQ(lstat(name.c_str(), &info) == 0, device != nullptr) << name;
    engine.ReleaseAll();
  }
}

}  // namespace
