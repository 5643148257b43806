/*
 * Runs the engine end to end through helpers that open an input, apply options, start the work and
 * record an Outcome: whether it opened, finished or threw, its message, its termination count and
 * its log lines. The tests cover stream copy, cutting by start time, duration and frame count,
 * stream mapping and its refusals, stop and pause requests, damaged input, write failures and the
 * engine's destruction. Most tests build a short synthetic RealMedia clip in a per-test temporary
 * folder. Tests that need the long real sample are guarded by REQUIRE_MEDIA. Outputs are judged
 * through Inspect (codec, packet count, end time) and DecodeFrames.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "EngineRunner.h"
#include "FFmpeg.h"
#include "FixtureMaker.h"
#include "MediaInspect.h"
#include "OpenError.h"
#include "TestSupport.h"

namespace {

using enginetest::Convert;
using enginetest::Outcome;

// The long real sample; tests that use it are guarded by REQUIRE_MEDIA.
const char kSample[] = "rv40-cook-576x324-2m19s.rmvb";

class Transcode : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fixtures::EnsureLibraries()); }
  // Writes a synthetic clip of the given length into the test folder. A failure is recorded with
  // EXPECT, because ASSERT cannot return from a function that returns a value, so the path is
  // returned anyway and the later run reports the failure.
  std::string Clip(const std::string& name, double seconds = 2) {
    fixtures::FixtureSpec spec;
    spec.path = dir.File(name);
    spec.seconds = seconds;
    std::string error;
    EXPECT_TRUE(fixtures::MakeFixture(spec, &error)) << error;
    return spec.path;
  }
  testsupport::TempDir dir;
};

// Compares the first stream of a type in each file: same codec, same packet count, and end times
// within tolerance seconds. A failed ASSERT returns only from this helper, and the test goes on.
void ExpectSameStream(const fixtures::MediaFacts& in, const fixtures::MediaFacts& out,
                      const char* type, double tolerance) {
  const fixtures::StreamFacts* a = in.First(type);
  const fixtures::StreamFacts* b = out.First(type);
  ASSERT_TRUE(a && b) << type;
  EXPECT_EQ(b->codec, a->codec) << type;
  EXPECT_NEAR(b->endTime, a->endTime, tolerance) << type;
  EXPECT_EQ(b->packets, a->packets) << type;
}

// No muxer of this library generation writes cook audio (Matroska refuses it,
// the RealMedia muxer writes only AC-3 and RealAudio 1.0 headers), so the
// sample's RealVideo 4 is copied and its audio encoded.
TEST_F(Transcode, StreamCopyOfTheRealSampleKeepsEveryVideoPacketAndTheDurations) {
  REQUIRE_MEDIA(kSample);
  const std::string source = testsupport::MediaPath(kSample);
  // Hashed before and after to show that the conversion leaves the source file unchanged.
  const std::string before = testsupport::Sha256(source);
  const std::string output = dir.File("copy.mkv");
  Outcome run = Convert(source, {{"vcodec", "copy"}, {"acodec", "aac"}}, output);
  ASSERT_TRUE(run.opened) << run.openError;
  EXPECT_TRUE(run.finished) << run.message;
  EXPECT_FALSE(run.exception) << run.message;
  const fixtures::MediaFacts in = fixtures::Inspect(source), out = fixtures::Inspect(output);
  ASSERT_TRUE(in.ok && out.ok) << out.error;
  ExpectSameStream(in, out, "video", 0.5);
  EXPECT_NEAR(out.First("audio")->endTime, in.First("audio")->endTime, 0.5);
  EXPECT_EQ(testsupport::Sha256(source), before);
}

// RealVideo 2 with AC-3 is what the RealMedia muxer writes (Matroska refuses
// RealVideo 1 and 2).
TEST_F(Transcode, StreamCopyOfBothStreamsIntoRealMedia) {
  const std::string source = Clip("clip.rm", 3);
  const fixtures::MediaFacts in = fixtures::Inspect(source);
  // The loop holds a single container, so each output is checked against the same inspected input.
  for (const char* name : {"copy.rm"}) {
    const std::string output = dir.File(name);
    Outcome run = Convert(source, {{"vcodec", "copy"}, {"acodec", "copy"}}, output);
    ASSERT_TRUE(run.opened) << run.openError;
    EXPECT_TRUE(run.finished) << name << ": " << run.message;
    const fixtures::MediaFacts out = fixtures::Inspect(output);
    ASSERT_TRUE(out.ok) << out.error;
    ExpectSameStream(in, out, "video", 0.1);
    ExpectSameStream(in, out, "audio", 0.1);
  }
}

// Packets before the output's -ss start reach no output stream, copied ones
// included; copied video then starts at its first key frame after the start
// (the clip has one every 12 pictures, 0.48 s).
TEST_F(Transcode, OutputStartTimeAlsoCutsStreamCopy) {
  const std::string source = Clip("clip.rm", 3);
  const fixtures::MediaFacts in = fixtures::Inspect(source);
  const std::string output = dir.File("cut.rm");
  Outcome run = Convert(source, {{"vcodec", "copy"}, {"acodec", "copy"}, {"ss", "1"}}, output);
  ASSERT_TRUE(run.opened) << run.openError;
  EXPECT_TRUE(run.finished) << run.message;
  const fixtures::MediaFacts out = fixtures::Inspect(output);
  ASSERT_TRUE(in.ok && out.ok) << out.error;
  for (const char* type : {"video", "audio"}) {
    const fixtures::StreamFacts* a = in.First(type);
    const fixtures::StreamFacts* b = out.First(type);
    ASSERT_TRUE(a && b) << type;
    // Both streams must lose packets. The cut, measured as the loss in duration, is at least about
    // the 1 s start; it stays under 1.5 s because copied video waits up to 0.48 s for its next key
    // frame.
    EXPECT_LT(b->packets, a->packets) << type;
    const double cut = a->Duration() - b->Duration();
    EXPECT_GE(cut, 0.95) << type;
    EXPECT_LT(cut, 1.5) << type;
  }
}

TEST_F(Transcode, VideoOnlyCopyWithAudioDisabled) {
  REQUIRE_MEDIA(kSample);
  const std::string output = dir.File("video.mkv");
  // -an takes no value, so it is passed with an empty string; -t 10 keeps the copy short.
  Outcome run =
      Convert(testsupport::MediaPath(kSample), {{"vcodec", "copy"}, {"an", ""}, {"t", "10"}}, output);
  ASSERT_TRUE(run.opened) << run.openError;
  EXPECT_TRUE(run.finished) << run.message;
  const fixtures::MediaFacts out = fixtures::Inspect(output);
  EXPECT_EQ(out.Count("video"), 1);
  EXPECT_EQ(out.Count("audio"), 0);
}

TEST_F(Transcode, AutomaticMappingLinesForOneVideoAndOneAudioStream) {
  const std::string input = Clip("clip.rm", 1);
  Outcome run = Convert(input, {{"vcodec", "copy"}, {"acodec", "copy"}}, dir.File("out.rm"));
  ASSERT_TRUE(run.opened) << run.openError;
  EXPECT_TRUE(run.finished) << run.message;
  std::vector<std::string> lines;
  for (auto& l : run.logs)
    if (l.second == "Stream mapping:" || l.second.rfind("  Stream #", 0) == 0) lines.push_back(l.second);
  const std::vector<std::string> expected = {"Stream mapping:", "  Stream #0.0 -> #0.0",
                                             "  Stream #0.1 -> #0.1"};
  EXPECT_EQ(lines, expected);
}

TEST_F(Transcode, TwoAudioOutputsShareTheOnlyAudioInput) {
  const std::string input = Clip("clip.rm", 1);
  TCustomFFmpeg e;
  enginetest::Recorder rec;
  std::string error;
  ASSERT_TRUE(enginetest::Open(e, {}, input, {{"vn", ""}, {"acodec", "mp2"}}, dir.File("two.mkv"),
                               error))
      << error;
  // acodec is set again before newaudio, so the added second audio stream is ac3 while the first
  // keeps mp2; both map input stream #0.1.
  e.ParseOption("acodec", "ac3");
  e.ParseOption("newaudio", "");
  rec.Attach(e);
  e.Start(false);
  Outcome run = rec.Take(e);
  EXPECT_TRUE(run.finished) << run.message;
  EXPECT_TRUE(run.Logged("  Stream #0.1 -> #0.0"));
  EXPECT_TRUE(run.Logged("  Stream #0.1 -> #0.1"));
  const fixtures::MediaFacts out = fixtures::Inspect(dir.File("two.mkv"));
  ASSERT_EQ(out.Count("audio"), 2);
  EXPECT_EQ(out.streams[0].codec, "mp2");
  EXPECT_EQ(out.streams[1].codec, "ac3");
}

// Each setup error is detected after the input has opened, so the run throws once, terminates
// exactly once and removes the output it never wrote to.
TEST_F(Transcode, SetupRefusalsEndTheRunWithTheirMessages) {
  const std::string input = Clip("clip.rm", 1);
  struct Case {
    enginetest::Options before, after;
    std::string message;
  } cases[] = {
      {{{"map", "0.0"}}, {}, "Number of stream maps must match number of output streams"},
      {{{"map", "0.0"}, {"map", "0.2"}}, {}, "Could not find input stream #0.2"},
      {{{"map", "0.0"}, {"map", "0.1:1.0"}}, {}, "Could not find sync stream #1.0"},
      {{{"map", "0.1"}, {"map", "0.0"}}, {}, "Codec type mismatch for mapping #0.1 -> #0.0"},
      {{}, {{"acodec", "copy"}, {"vol", "512"}},
       "-acodec copy and -vol are incompatible (frames are not decoded)"},
  };
  for (const Case& c : cases) {
    const std::string output = dir.File("refused.avi");
    // The options before the input apply to the input, and those after it apply to the output.
    Outcome run = Convert(c.before, input, c.after, output);
    ASSERT_TRUE(run.opened) << run.openError;
    EXPECT_TRUE(run.exception);
    EXPECT_EQ(run.message, c.message);
    EXPECT_EQ(run.terminations, 1);
    EXPECT_FALSE(testsupport::FileExists(output)) << "an output that got no byte is removed";
  }
}

TEST_F(Transcode, RecordingTimeAndFrameLimits) {
  REQUIRE_MEDIA(kSample);
  const std::string source = testsupport::MediaPath(kSample);
  const std::string ten = dir.File("ten.mkv");
  Outcome run = Convert(source, {{"vcodec", "copy"}, {"acodec", "aac"}, {"t", "10"}}, ten);
  ASSERT_TRUE(run.opened) << run.openError;
  EXPECT_TRUE(run.finished) << run.message;
  const fixtures::MediaFacts out = fixtures::Inspect(ten);
  EXPECT_NEAR(out.First("video")->endTime, 10.0, 0.5);
  EXPECT_NEAR(out.First("audio")->endTime, 10.0, 0.5);

  const std::string hundred = dir.File("hundred.avi");
  // A re-encode limited to 100 frames must decode to exactly 100 pictures.
  run = Convert(source, {{"vcodec", "mpeg4"}, {"vframes", "100"}, {"an", ""}}, hundred);
  ASSERT_TRUE(run.opened) << run.openError;
  EXPECT_TRUE(run.finished) << run.message;
  EXPECT_EQ(fixtures::DecodeFrames(hundred, "video", nullptr), 100);
}

// Once every stream is past -t nothing more of the input is read: an audio
// output that stops just short of the limit must not keep the loop reading
// and decoding the rest of a long file.
TEST_F(Transcode, RecordingTimeEndsTheReadingOnceEveryStreamIsPast) {
  REQUIRE_MEDIA(kSample);
  const std::string output = dir.File("two.mp4");
  TCustomFFmpeg e;
  enginetest::Recorder rec;
  std::string error;
  ASSERT_TRUE(enginetest::Open(e, {}, testsupport::MediaPath(kSample),
                               {{"vcodec", "mpeg4"}, {"acodec", "aac"}, {"t", "2"}}, output, error))
      << error;
  rec.Attach(e);
  int64_t lastDecoded = 0;  // the time of the last decoded picture, in microseconds
  // Called for each decoded picture with its time; keeping the maximum gives the latest picture
  // decoded.
  e.CustomHookHandler = [&](TCustomFFmpeg*, TBitmap*, int, int64_t pts, bool& update, bool&) {
    lastDecoded = std::max(lastDecoded, pts);
    update = false;
  };
  e.Start(false);
  Outcome run = rec.Take(e);
  EXPECT_TRUE(run.finished) << run.message;
  // 3 s leaves one second of slack past the 2 s limit before the test counts the reading as having
  // gone on.
  EXPECT_LT(lastDecoded, 3000000) << "pictures were decoded up to " << lastDecoded / 1e6 << " s";
  const fixtures::MediaFacts out = fixtures::Inspect(output);
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_NEAR(out.First("video")->endTime, 2.0, 0.2);
  EXPECT_NEAR(out.First("audio")->endTime, 2.0, 0.2);
}

TEST_F(Transcode, StopRequestEndsWithAPlayableShorterFile) {
  REQUIRE_MEDIA(kSample);
  const std::string output = dir.File("stopped.mp4");
  TCustomFFmpeg e;
  enginetest::Recorder rec;
  std::string error;
  ASSERT_TRUE(enginetest::Open(e, {}, testsupport::MediaPath(kSample),
                               {{"vcodec", "mpeg4"}, {"acodec", "aac"}}, output, error))
      << error;
  rec.Attach(e);
  // With true, Start returns the worker thread, and the run proceeds only after Resume.
  TFFmpegThread* worker = e.Start(true);
  ASSERT_NE(worker, nullptr);
  worker->Resume();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // A stop after 1.5 s must end the run as not finished and not failed, with a file whose video
  // still decodes.
  e.StopTask();
  ASSERT_TRUE(rec.Wait());
  Outcome run = rec.Take(e);
  EXPECT_FALSE(run.finished);
  EXPECT_FALSE(run.exception) << run.message;
  const fixtures::MediaFacts out = fixtures::Inspect(output);
  ASSERT_TRUE(out.ok) << out.error;
  ASSERT_NE(out.First("video"), nullptr);
  EXPECT_GT(out.First("video")->packets, 0);
  EXPECT_LT(out.First("video")->endTime, 130.0);
  EXPECT_GT(fixtures::DecodeFrames(output, "video", nullptr), 0);
}

TEST_F(Transcode, StopTaskOnAPausedRunResumesItAndFinishesTheFile) {
  REQUIRE_MEDIA(kSample);
  const std::string output = dir.File("paused.mkv");
  TCustomFFmpeg e;
  enginetest::Recorder rec;
  std::string error;
  ASSERT_TRUE(enginetest::Open(e, {}, testsupport::MediaPath(kSample), {{"vcodec", "mpeg4"}},
                               output, error))
      << error;
  rec.Attach(e);
  TFFmpegThread* worker = e.Start(true);
  ASSERT_NE(worker, nullptr);
  worker->Resume();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // The worker must be suspended when PauseTask returns; the StopTask that follows has to let it
  // run again so that it can end and close the file.
  e.PauseTask();
  EXPECT_TRUE(worker->Suspended());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  e.StopTask();
  // The wait is bounded at 60, so a paused run that never resumes fails the test instead of
  // hanging it.
  ASSERT_TRUE(rec.Wait(60));
  Outcome run = rec.Take(e);
  EXPECT_FALSE(run.finished);
  EXPECT_FALSE(run.exception) << run.message;
  EXPECT_GT(fixtures::DecodeFrames(output, "video", nullptr), 0);
}

TEST_F(Transcode, DamagedPacketsAreLoggedAndTheRunGoesOn) {
  const std::string clean = Clip("clean.rm", 3);
  const std::string damaged = dir.File("damaged.rm");
  // Only a copy is damaged, starting at the middle of the clean clip, so the first half decodes
  // normally.
  ASSERT_TRUE(fixtures::NoisyCopy(clean, damaged, testsupport::FileSize(clean) / 2, 4000));
  const std::string output = dir.File("out.avi");
  Outcome run = Convert(damaged, {{"vcodec", "mpeg4"}, {"acodec", "mp2"}}, output);
  ASSERT_TRUE(run.opened) << run.openError;
  EXPECT_TRUE(run.finished) << run.message;
  EXPECT_FALSE(run.exception) << run.message;
  // More than 40 of the 75 pictures (3 s at 12 pictures per 0.48 s) must come through despite the
  // damage.
  EXPECT_GT(fixtures::DecodeFrames(output, "video", nullptr), 40);
  EXPECT_TRUE(run.Logged("Error while decoding stream #0.")) << "the damage was noticed";
}

// A file-size limit makes the device "full" for this process only: writes past
// it fail with EFBIG.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored so that a write past the soft limit fails with EFBIG instead of ending the
  // process. Only the current limit is lowered, and the destructor restores the saved one.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

TEST_F(Transcode, WriteFailureOnAFullDeviceClosesEveryCodec) {
  const std::string input = Clip("clip.rm", 3);
  const std::string output = dir.File("full.avi");
  TCustomFFmpeg e;
  enginetest::Recorder rec;
  std::string error;
  ASSERT_TRUE(enginetest::Open(e, {}, input, {{"vcodec", "mpeg4"}, {"b", "2000000"}}, output, error))
      << error;
  bool listsEmptyAtTermination = false, lockFree = false;
  rec.Attach(e);
  // The recorder's handler is wrapped so that, at termination, the test can first see whether both
  // codec lists are empty and the codec open lock is free, and then still record the termination.
  auto record = e.TerminateHandler;
  e.TerminateHandler = [&](TCustomFFmpeg* sender) {
    listsEmptyAtTermination = sender->OpenEncoderList.empty() && sender->OpenDecoderList.empty();
    // try_lock succeeds only if no thread holds the lock; it is released at once, so the check
    // leaves the lock as it found it.
    lockFree = CodecOpenLock().try_lock();
    if (lockFree) CodecOpenLock().unlock();
    record(sender);
  };
  {
    // The limit lasts only as long as this block, so it is already lifted when the output is
    // inspected.
    FileSizeLimit full(64 * 1024);
    e.Start(false);
  }
  Outcome run = rec.Take(e);
  EXPECT_TRUE(run.exception);
  EXPECT_FALSE(run.finished);
  // The 64 KiB limit may be crossed while packets are written or only when the trailer is written,
  // so either message is accepted.
  EXPECT_TRUE(run.message == "av_interleaved_write_frame(): Error while opening file" ||
              run.message == "av_write_trailer(): Error while opening file")
      << run.message;
  EXPECT_TRUE(listsEmptyAtTermination);
  EXPECT_TRUE(lockFree);
  EXPECT_FALSE(testsupport::FileExists(output)) << "the failed run's partial output is left";
}

// The outputs name devices through links in the test's own folder, so a fault
// that removed an output could only remove a link. A device reports 0 bytes;
// it is written to, never cleaned up.
TEST_F(Transcode, DeviceOutputsAreWrittenAndNeverRemoved) {
  const std::string input = Clip("clip.rm", 3);
  struct Case {
    const char* device;
    const char* link;
    bool writeFails;
  } cases[] = {{"/dev/full", "full.avi", true}, {"/dev/null", "null.avi", false}};
  for (const Case& c : cases) {
    const std::string link = dir.File(c.link);
    // The link lives in the temp folder, so an output removal could delete only the link and never
    // the device behind it.
    ASSERT_EQ(symlink(c.device, link.c_str()), 0) << link;
    Outcome run = Convert(input, {{"vcodec", "mpeg4"}, {"b", "2000000"}}, link);
    ASSERT_TRUE(run.opened) << run.openError;
    EXPECT_EQ(run.terminations, 1) << c.device;
    if (c.writeFails) {
      EXPECT_TRUE(run.exception) << c.device;
      EXPECT_FALSE(run.finished) << c.device;
      // Writes to /dev/full fail with ENOSPC, so the message is built with the same helper the
      // engine uses for open errors.
      EXPECT_EQ(run.message,
                engine::OpenErrorText("av_interleaved_write_frame()", AVERROR(ENOSPC)));
    } else {
      EXPECT_TRUE(run.finished) << c.device << ": " << run.message;
      EXPECT_FALSE(run.exception) << c.device << ": " << run.message;
    }
    struct stat info {};
    // lstat examines the link itself, while stat follows it to make sure the device is still a
    // character device.
    EXPECT_EQ(lstat(link.c_str(), &info), 0) << "the output link was removed: " << link;
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << link;
    ASSERT_EQ(stat(c.device, &info), 0) << c.device;
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << c.device;
  }
}

TEST_F(Transcode, DestroyWaitsForASlowWorker) {
  const std::string input = Clip("clip.rm", 1);
  // Both flags outlive the engine: its destruction waits for the worker, whose
  // last report still calls the handler.
  std::atomic<bool> handlerDone{false};
  std::atomic<bool> slept{false};
  {
    TCustomFFmpeg e;
    std::string error;
    ASSERT_TRUE(enginetest::Open(e, {}, input, {{"vcodec", "mpeg4"}}, dir.File("slow.avi"), error))
        << error;
    e.ProgressInterval = 0;
    e.ProgressHandler = [&](TCustomFFmpeg*, int, int, int, float, float, int64_t, int) {
      // exchange lets only the first progress report sleep; later reports return at once.
      if (slept.exchange(true)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // ignores stop requests
      handlerDone = true;
    };
    TFFmpegThread* worker = e.Start(true);
    ASSERT_NE(worker, nullptr);
    worker->Resume();
    // Polls for up to 1 s (200 times 5 ms) until the handler has started, so the engine is
    // destroyed while the handler is still sleeping.
    for (int i = 0; i < 200 && !slept; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // handlerDone can be true here only if destroying the engine waited for the worker's sleeping
  // report to return.
  EXPECT_TRUE(handlerDone) << "the engine was freed while its worker was still running";
}

}  // namespace
