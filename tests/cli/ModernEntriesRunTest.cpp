// The modern entries run as a user runs them, through reelshift-cli convert:
// pictures keep their own irregular times, every entry writes a valid file of
// the source's length, and the real sample becomes cropped H.264 with its
// real pictures only.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "CliRun.h"
#include "FixtureMaker.h"
#include "MediaInspect.h"
#include "PictureClips.h"
#include "TestSupport.h"

namespace {

using clitest::RunCli;
using clitest::Show;
using clitest::TCliRun;

// Tests that need this file go through REQUIRE_MEDIA. The MP4 output takes its stem, as the
// real-sample test expects.
constexpr const char* kSample = "rv40-cook-576x324-2m19s.rmvb";

// Irregular gaps between pictures, as RealVideo's variable frame rate has
// them: 30, 40, 70 and 130 ms, a 400 ms still and a burst of 10 ms.
std::vector<int64_t> IrregularTimes() {
  const int gaps[] = {40, 30, 70, 130, 40, 400, 10, 10, 10, 33, 67, 41, 59, 100, 20};
  // The times start at 0 and add three rounds of the 15 gaps, each round lasting 1060 ms. That
  // gives 46 picture times, the last at 3180 ms.
  std::vector<int64_t> times{0};
  for (int round = 0; round < 3; ++round)
    for (int gap : gaps) times.push_back(times.back() + gap);
  return times;
}

TCliRun Convert(const std::string& entry, const std::string& folder, const std::string& input) {
  return RunCli({"convert", "-f", entry, "-o", folder, input});
}

}  // namespace

TEST(ModernEntriesRun, AutoFrameRateKeepsEveryPictureAtItsOwnTime) {
  testsupport::TempDir dir;
  fixtures::PictureClip clip;
  clip.path = dir.File("irregular.mkv");
  clip.width = 160;
  clip.height = 120;
  clip.timesMs = IrregularTimes();
  clip.paint = fixtures::BarsAround(0, 0, 0, 0);
  std::string error;
  ASSERT_TRUE(fixtures::MakePictureClip(clip, &error)) << error;
  // The fixture itself must hold the exact times, so any later mismatch comes from the conversion.
  ASSERT_EQ(fixtures::PictureTimesMs(clip.path), clip.timesMs);

  // The Matroska output takes the next free name: the source holds its own.
  const struct {
    const char* Entry;
    const char* Output;
  } cases[] = {{"51", "irregular.mp4"}, {"52", "irregular-1.mkv"}, {"53", "irregular.webm"}};
  // All three outputs go into the source's own folder. This is why the Matroska entry's output is
  // renamed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry);
    const TCliRun run = Convert(c.Entry, dir.Path(), clip.path);
    ASSERT_EQ(run.Status, 0) << Show(run);
    // Every picture time must match to the millisecond. A resampled or constant-rate output would
    // fail here.
    EXPECT_EQ(fixtures::PictureTimesMs(dir.File(c.Output)), clip.timesMs);
  }
}

TEST(ModernEntriesRun, EveryEntryWritesItsCodecsAtTheSourcesLength) {
  testsupport::TempDir dir;
  fixtures::FixtureSpec spec;
  spec.path = dir.File("clip.rm");
  spec.seconds = 2;
  std::string error;
  ASSERT_TRUE(fixtures::MakeFixture(spec, &error)) << error;
  const fixtures::MediaFacts source = fixtures::Inspect(spec.path);
  ASSERT_TRUE(source.ok) << source.error;

  // Entries are named by their text here, while the other tests use positions 51 to 53.
  const struct {
    const char* Entry;
    const char* Output;
    const char* Video;  // empty: no video stream
    const char* Audio;
    int SampleRate;
  } cases[] = {
      {"MP4 - H.264 / AAC Video (*.mp4)", "clip.mp4", "h264", "aac", 44100},
      {"MKV - H.265 / Opus Video (*.mkv)", "clip.mkv", "hevc", "opus", 48000},
      {"WEBM - VP9 / Opus Video (*.webm)", "clip.webm", "vp9", "opus", 48000},
      {"OPUS - Opus Audio (*.opus)", "clip.opus", "", "opus", 48000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry);
    const TCliRun run = Convert(c.Entry, dir.Path(), spec.path);
    ASSERT_EQ(run.Status, 0) << Show(run);
    const fixtures::MediaFacts facts = fixtures::Inspect(dir.File(c.Output));
    ASSERT_TRUE(facts.ok) << facts.error;
    const fixtures::StreamFacts* audio = facts.First("audio");
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->codec, c.Audio);
    EXPECT_EQ(audio->sampleRate, c.SampleRate);
    // Each output's audio must last as long as the source's audio, within 0.1 s.
    EXPECT_NEAR(audio->Duration(), source.First("audio")->Duration(), 0.1);
    const fixtures::StreamFacts* video = facts.First("video");
    // An empty Video means an audio-only entry. It must have no video stream, and the picture
    // checks are skipped.
    if (std::string(c.Video).empty()) {
      EXPECT_EQ(video, nullptr);
      continue;
    }
    ASSERT_TRUE(video);
    EXPECT_EQ(video->codec, c.Video);
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 240);
    // The same packet count as the source means no picture was dropped or repeated.
    EXPECT_EQ(video->packets, source.First("video")->packets);
    EXPECT_NEAR(video->Duration(), source.First("video")->Duration(), 0.1);
  }
}

TEST(ModernEntriesRun, RealSampleBecomesCroppedH264WithItsRealPictures) {
  REQUIRE_MEDIA(kSample);
  const std::string sample = testsupport::MediaPath(kSample);
  testsupport::TempDir dir;
  const TCliRun run = Convert("MP4 - H.264 / AAC Video (*.mp4)", dir.Path(), sample);
  ASSERT_EQ(run.Status, 0) << Show(run);
  const fixtures::MediaFacts source = fixtures::Inspect(sample);
  const fixtures::MediaFacts facts = fixtures::Inspect(dir.File("rv40-cook-576x324-2m19s.mp4"));
  ASSERT_TRUE(facts.ok) << facts.error;
  const fixtures::StreamFacts* video = facts.First("video");
  const fixtures::StreamFacts* audio = facts.First("audio");
  ASSERT_TRUE(video && audio);
  EXPECT_EQ(video->codec, "h264");
  EXPECT_EQ(audio->codec, "aac");
  EXPECT_EQ(audio->sampleRate, 11025);  // the source's own rate
  // The bars above and below are gone; the picture itself stays.
  EXPECT_GE(video->width, 570);
  // The height must fall between 250 and 256, against the source's 324 lines, while the width
  // stays at 570 or more.
  EXPECT_GE(video->height, 250);
  EXPECT_LE(video->height, 256);
  // The real pictures (about 24 a second), not the header's 30.
  const double pictures = static_cast<double>(source.First("video")->packets);
  EXPECT_NEAR(static_cast<double>(video->packets), pictures, pictures * 0.01);
  EXPECT_LT(video->packets, 3300);
  EXPECT_NEAR(video->Duration(), source.First("video")->Duration(), 0.1);
  EXPECT_NEAR(audio->Duration(), source.First("audio")->Duration(), 0.1);
}

TEST(ModernEntriesRun, OneConversionUsesTheCoresSeveralKeepOneThreadEach) {
  testsupport::TempDir dir;
  std::vector<std::string> inputs;
  for (const char* name : {"a.rm", "b.rm"}) {
    fixtures::FixtureSpec spec;
    spec.path = dir.File(name);
    spec.seconds = 1;
    std::string error;
    ASSERT_TRUE(fixtures::MakeFixture(spec, &error)) << error;
    inputs.push_back(spec.path);
  }
  // x264 stores the thread count it ran with in its settings text.
  const auto threadsText = [&](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // This returns the text from " threads=" up to the next space, such as " threads=1", or an
    // empty string when the text is absent.
    const size_t at = bytes.find(" threads=");
    return at == std::string::npos ? std::string() : bytes.substr(at, bytes.find(' ', at + 1) - at);
  };
  // Two inputs with -j 2 run side by side, and each encoder must get exactly one thread.
  const TCliRun both =
      RunCli({"convert", "-j", "2", "-f", "51", "-o", dir.Path(), inputs[0], inputs[1]});
  ASSERT_EQ(both.Status, 0) << Show(both);
  EXPECT_EQ(threadsText(dir.File("a.mp4")), " threads=1");
  EXPECT_EQ(threadsText(dir.File("b.mp4")), " threads=1");
  // The two-file check still runs on one core. Only the single-file check needs a second core.
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: nothing to share";
  const TCliRun one =
      RunCli({"convert", "--overwrite", "-j", "2", "-f", "51", "-o", dir.Path(), inputs[0]});
  ASSERT_EQ(one.Status, 0) << Show(one);
  EXPECT_NE(threadsText(dir.File("a.mp4")), " threads=1");
  EXPECT_FALSE(threadsText(dir.File("a.mp4")).empty());
}

TEST(ModernEntriesRun, PictureAndSoundStayWithinOneFrame) {
  testsupport::TempDir dir;
  fixtures::PictureClip clip;
  clip.path = dir.File("flashes.mkv");
  clip.width = 160;
  clip.height = 120;
  clip.timesMs = IrregularTimes();
  // With the irregular times, these pictures fall at 310, 1330 and 2260 ms.
  const std::vector<int> flashes = {5, 19, 33};  // pictures that are bright
  clip.paint = [&](int index, uint8_t* luma, int lineSize, int width, int height) {
    const bool flash = std::find(flashes.begin(), flashes.end(), index) != flashes.end();
    // Each luma row starts lineSize bytes after the previous one, and only `width` bytes of it are
    // painted. Flash pictures are bright (235) and all others dark (40).
    for (int y = 0; y < height; ++y) std::fill_n(luma + y * lineSize, width, flash ? 235 : 40);
  };
  clip.sampleRate = 44100;
  // Each beep starts at its flash picture's time in seconds, so the source is in sync by
  // construction.
  for (int index : flashes) clip.beepStarts.push_back(clip.timesMs[index] / 1000.0);
  std::string error;
  ASSERT_TRUE(fixtures::MakePictureClip(clip, &error)) << error;
  // The source must show exactly three detectable flashes and three beeps, so any later loss or
  // shift belongs to the output.
  ASSERT_EQ(fixtures::FlashTimes(clip.path).size(), flashes.size());
  ASSERT_EQ(fixtures::BeepTimes(clip.path).size(), flashes.size());

  // The allowed gap between picture and sound is 40 ms.
  constexpr double kOneFrame = 0.040;
  const struct {
    const char* Entry;
    const char* Output;
  } cases[] = {{"51", "flashes.mp4"}, {"52", "flashes-1.mkv"}, {"53", "flashes.webm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Entry);
    const TCliRun run = Convert(c.Entry, dir.Path(), clip.path);
    ASSERT_EQ(run.Status, 0) << Show(run);
    const std::vector<double> seen = fixtures::FlashTimes(dir.File(c.Output));
    const std::vector<double> heard = fixtures::BeepTimes(dir.File(c.Output));
    ASSERT_EQ(seen.size(), flashes.size());
    ASSERT_EQ(heard.size(), flashes.size());
    for (size_t k = 0; k < flashes.size(); ++k) {
      // Picture and sound must stay within one frame of each other in the output.
      EXPECT_NEAR(seen[k], heard[k], kOneFrame) << "flash " << k;
      // Matroska moves both streams on by the Opus encoder's lead-in (6.5 ms).
      EXPECT_NEAR(seen[k], clip.timesMs[flashes[k]] / 1000.0, 0.010) << "flash " << k;
    }
  }
}
