// reelshift-cli convert and formats, run as a program, one file at a time:
// the real sample through MP4, output naming, the settings that reach the
// output (with the aspect and the letterbox), and the arguments it refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "CliRun.h"
#include "FixtureMaker.h"
#include "MediaInspect.h"
#include "TestSupport.h"

namespace {

using clitest::Contains;
using clitest::RunCli;
using clitest::Show;
using clitest::TCliRun;

constexpr const char* kSample = "rv40-cook-576x324-2m19s.rmvb";
// The exact entry text, which -f accepts as well as its position 7.
constexpr const char* kMp4 = "MP4 - MPEG4 Video (*.mp4)";

// A clip with a steady tone at a quarter of full scale.
std::string MakeClip(const testsupport::TempDir& dir, const std::string& name, int width,
                     int height) {
  fixtures::FixtureSpec spec;
  spec.path = dir.File(name);
  spec.width = width;
  spec.height = height;
  spec.seconds = 2;
  std::string error;
  EXPECT_TRUE(fixtures::MakeFixture(spec, &error)) << error;
  // Returned even if generation failed, since that failure is already recorded.
  return spec.path;
}

TEST(ConvertRun, RealSampleThroughMp4NumberedThenOverwritten) {
  REQUIRE_MEDIA(kSample);
  const std::string sample = testsupport::MediaPath(kSample);
  // The source digest is rechecked at the end: no run may change its input.
  const std::string sourceDigest = testsupport::Sha256(sample);
  testsupport::TempDir out;
  const std::string first = out.File("rv40-cook-576x324-2m19s.mp4");
  const TCliRun run = RunCli({"convert", "-f", kMp4, "-o", out.Path(), sample});
  ASSERT_EQ(run.Status, 0) << Show(run);
  EXPECT_TRUE(Contains(run.Out, "[1/1] " + first + ": Done\n")) << run.Out;
  // Off a terminal, progress is printed as plain lines, so " frames " appears in the captured
  // output.
  EXPECT_TRUE(Contains(run.Out, " frames ")) << "plain progress lines off a terminal\n" << run.Out;
  EXPECT_TRUE(Contains(run.Out, "1 done, 0 failed, 0 aborted in ")) << run.Out;

  const fixtures::MediaFacts source = fixtures::Inspect(sample);
  const fixtures::MediaFacts facts = fixtures::Inspect(first);
  ASSERT_TRUE(facts.ok) << facts.error;
  const fixtures::StreamFacts* video = facts.First("video");
  const fixtures::StreamFacts* audio = facts.First("audio");
  ASSERT_TRUE(video && audio);
  EXPECT_EQ(video->codec, "mpeg4");
  EXPECT_EQ(video->width, 576);
  EXPECT_EQ(video->height, 324);
  EXPECT_EQ(audio->codec, "aac");
  // The output lasts within 0.3 s of the source.
  EXPECT_NEAR(facts.duration, source.duration, 0.3);

  const std::string firstDigest = testsupport::Sha256(first);
  // The same entry, given by position 7. The existing output makes this run write the -1 name and
  // leave first untouched.
  const TCliRun again = RunCli({"convert", "-f", "7", "-o", out.Path(), sample});
  ASSERT_EQ(again.Status, 0) << Show(again);
  EXPECT_TRUE(fixtures::Inspect(out.File("rv40-cook-576x324-2m19s-1.mp4")).ok);
  EXPECT_EQ(testsupport::Sha256(first), firstDigest) << "an existing output is never replaced";

  // first is replaced by text, so an output that decodes afterwards proves --overwrite rewrote it.
  ASSERT_TRUE(fixtures::WriteTextFile(first, "an old file in the way"));
  const TCliRun replaced = RunCli({"convert", "-f", kMp4, "--overwrite", "-o", out.Path(), sample});
  ASSERT_EQ(replaced.Status, 0) << Show(replaced);
  EXPECT_TRUE(fixtures::Inspect(first).ok) << "--overwrite replaces the first output";
  // Overwriting reuses the first name, so no numbered name is taken.
  EXPECT_FALSE(testsupport::FileExists(out.File("rv40-cook-576x324-2m19s-2.mp4")));
  EXPECT_EQ(testsupport::Sha256(sample), sourceDigest);
}

// The width-to-height the first picture is shown at (its pixel aspect
// applied); 0 when it has no pixel aspect.
double DisplayAspect(const std::string& path) {
  // -1 means "not yet set", so only the first decoded frame counts; a frame with no pixel aspect
  // sets 0, which also stops later frames. For example, 320x240 with 1:1 pixels gives 1.333.
  double aspect = -1;
  fixtures::DecodeFrames(path, "video", [&](const AVFrame* f) {
    const AVRational pixel = f->sample_aspect_ratio;
    if (aspect < 0)
      aspect =
          pixel.num > 0 && pixel.den > 0 ? double(f->width) * pixel.num / pixel.den / f->height : 0;
  });
  return aspect;
}

// The mean brightness of rows [from, to) of the first picture.
double RowsLuma(const std::string& path, int from, int to) {
  double mean = -1;
  fixtures::DecodeFrames(path, "video", [&](const AVFrame* f) {
    // Only the first frame is measured, because later frames see a mean of 0 or more.
    if (mean >= 0) return;
    double sum = 0;
    for (int y = from; y < to; ++y)
      for (int x = 0; x < f->width; ++x) sum += f->data[0][y * f->linesize[0] + x];
    mean = sum / (double(to - from) * f->width);
  });
  return mean;
}

constexpr const char* kWideSample = "rv10-ac3-560x320-5s.rmvb";
// Darker than any row of the generated picture.
constexpr double kDark = 24;

TEST(ConvertRun, SettingsReachTheOutput) {
  ASSERT_TRUE(fixtures::EnsureLibraries());
  testsupport::TempDir dir;
  const std::string clip = MakeClip(dir, "clip.rm", 352, 288);
  const std::string wide = MakeClip(dir, "wide.rm", 560, 320);
  using TFacts = fixtures::MediaFacts;
  // Each case converts into a fresh folder and checks its output with its own lambda. With no -f
  // the output is AVI.
  const struct {
    std::vector<std::string> options;
    std::string source;
    std::string output;
    std::function<void(const std::string& path, const TFacts&)> check;
  } cases[] = {
      {{"-f", "24"},
       clip,
       "clip.mp3",
       [](const std::string&, const TFacts& f) {
         EXPECT_EQ(f.Count("video"), 0) << "MP3 is audio only";
         ASSERT_EQ(f.Count("audio"), 1);
         EXPECT_EQ(f.First("audio")->codec, "mp3");
       }},
      {{"--set", "ComboVideoSize=320 x 240 (VGA)"},
       clip,
       "clip.avi",
       [](const std::string&, const TFacts& f) {
         ASSERT_TRUE(f.First("video"));
         EXPECT_EQ(f.First("video")->width, 320);
         EXPECT_EQ(f.First("video")->height, 240);
       }},
      {{"--set", "ComboAudioChannels=Mono"},
       clip,
       "clip.avi",
       [](const std::string&, const TFacts& f) {
         ASSERT_TRUE(f.First("audio"));
         EXPECT_EQ(f.First("audio")->channels, 1);
         EXPECT_EQ(f.First("video")->width, 352) << "the original size is kept";
       }},
      // The stored size is kept; the pixels are shown wider.
      {{"--aspect", "16:9"},
       clip,
       "clip.avi",
       [](const std::string& path, const TFacts& f) {
         ASSERT_TRUE(f.First("video"));
         EXPECT_EQ(f.First("video")->width, 352);
         EXPECT_NEAR(DisplayAspect(path), 16.0 / 9, 0.01);
       }},
      // 560x320 (1.75) inside 320x240: a 320x182 picture with black bands of
      // 28 rows above and 30 below, square pixels.
      {{"--letterbox", "--set", "ComboVideoSize=320 x 240 (VGA)"},
       wide,
       "wide.avi",
       [](const std::string& path, const TFacts& f) {
         ASSERT_TRUE(f.First("video"));
         EXPECT_EQ(f.First("video")->width, 320);
         EXPECT_EQ(f.First("video")->height, 240);
         // With square pixels the 320x240 frame is shown at 4:3.
         EXPECT_NEAR(DisplayAspect(path), 4.0 / 3, 0.01);
         // Rows 0 to 20 lie inside the 28-row top band and rows 220 to 240 inside the 30-row
         // bottom band, which starts at row 210; rows 40 to 200 lie in the picture.
         EXPECT_LT(RowsLuma(path, 0, 20), kDark) << "a black band above";
         EXPECT_GT(RowsLuma(path, 40, 200), 2 * kDark) << "the picture between";
         EXPECT_LT(RowsLuma(path, 220, 240), kDark) << "a black band below";
       }},
      // "Original" takes the source's own width / height: 560 / 320 = 1.75.
      {{},
       testsupport::MediaPath(kWideSample),
       "rv10-ac3-560x320-5s.avi",
       [](const std::string& path, const TFacts& f) {
         ASSERT_TRUE(f.First("video"));
         EXPECT_EQ(f.First("video")->width, 560);
         EXPECT_EQ(f.First("video")->height, 320);
         EXPECT_NEAR(DisplayAspect(path), 1.75, 0.01);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    // Generated clips are always made; only the shared sample can be missing. Then the case fails
    // under CI and is otherwise skipped with a note.
    if (!testsupport::FileExists(c.source)) {  // a shared file
      if (testsupport::UnderCI()) ADD_FAILURE() << "missing shared media file " << c.source;
      std::printf("missing shared media file %s: that case is left out\n", c.source.c_str());
      continue;
    }
    testsupport::TempDir out;
    std::vector<std::string> words = {"convert", "-o", out.Path()};
    words.insert(words.end(), c.options.begin(), c.options.end());
    words.push_back(c.source);
    const TCliRun run = RunCli(words);
    // An ASSERT here returns from the whole test, so the remaining cases do not run after it.
    ASSERT_EQ(run.Status, 0) << Show(run);
    const fixtures::MediaFacts facts = fixtures::Inspect(out.File(c.output));
    ASSERT_TRUE(facts.ok) << c.output << ": " << facts.error;
    // ASSERTs inside a check lambda return only from the lambda, so the loop goes on to the next
    // case.
    c.check(out.File(c.output), facts);
  }
}

TEST(ConvertRun, VolumeTenIsLouderThanFive) {
  ASSERT_TRUE(fixtures::EnsureLibraries());
  testsupport::TempDir dir;
  const std::string clip = MakeClip(dir, "tone.rm", 160, 120);
  // Index 0 is position 5 and index 1 is position 10. Each run gets its own folder, so both
  // outputs are named tone.avi.
  double peaks[2] = {0, 0};
  const char* positions[2] = {"5", "10"};
  for (int i = 0; i < 2; ++i) {
    testsupport::TempDir out;
    const TCliRun run = RunCli({"convert", "--volume", positions[i], "-o", out.Path(), clip});
    ASSERT_EQ(run.Status, 0) << Show(run);
    peaks[i] = fixtures::AudioPeak(out.File("tone.avi"));
  }
  EXPECT_GT(peaks[0], 0.1) << "position 5 keeps the tone";
  // Position 10 must be at least 1.5 times as loud as position 5.
  EXPECT_GT(peaks[1], peaks[0] * 1.5) << peaks[1] << " vs " << peaks[0];
}

TEST(ConvertRun, BadArgumentsExitTwoAndSayWhy) {
  testsupport::TempDir dir;
  ASSERT_TRUE(fixtures::WriteTextFile(dir.File("a.rm"), "x"));
  std::filesystem::create_directory(dir.File("empty"));
  const std::string a = dir.File("a.rm");
  const struct {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"convert", "-f", "MP4", a}, "unknown format \"MP4\""},
      {{"convert", "-f", "18", a}, "is a separator"},
      {{"convert", "-o", dir.File("missing"), a}, "does not exist"},
      {{"convert", "-o", a, a}, "does not exist"},
      {{"convert", dir.Path()}, "-r converts the RealMedia files"},
      {{"convert", "-r", dir.File("empty")}, "no RealMedia files to convert"},
      {{"convert", "--set", "ComboVideoSize=huge", a}, "\"720 x 576\""},
      {{"convert", "--volume", "11", a}, "--volume takes"},
      {{"convert", "--log", dir.File("no/such/folder/log"), a}, "cannot write the log"},
      {{"convert"}, "no FILE_OR_FOLDER"},
      {{"formats", "16", "extra"}, "usage"},
      {{"formats", "15"}, "is a separator"},
      {{"formats", "MP4"}, "unknown format \"MP4\""},
  };
  for (const auto& c : cases) {
    const TCliRun run = RunCli(c.words);
    EXPECT_EQ(run.Status, 2) << Show(run);
    EXPECT_TRUE(Contains(run.Err, c.message)) << Show(run);
  }
  // None of the refused runs wrote an output beside the input.
  EXPECT_FALSE(testsupport::FileExists(dir.File("a.avi")));
}

TEST(ConvertRun, FormatsListsTheFiftyItemsThenTheModernGroup) {
  const TCliRun run = RunCli({"formats"});
  ASSERT_EQ(run.Status, 0) << Show(run);
  const std::vector<std::string> lines = clitest::Lines(run.Out);
  // 55 lines: positions 0 to 54, one each, separators included.
  ASSERT_EQ(lines.size(), 55u) << run.Out;
  EXPECT_EQ(lines[0], " 0  .avi  AVI - Audio Video Interleave (*.avi)");
  EXPECT_EQ(lines[7], " 7  .mp4  MP4 - MPEG4 Video (*.mp4)");
  EXPECT_EQ(lines[24], "24  .mp3  MP3 - Mpeg Layer3 Audio (*.mp3)");
  int separators = 0;
  for (const std::string& line : lines) separators += Contains(line, "----  ----") ? 1 : 0;
  // Six separator rows in all, among them rows 15 and 50.
  EXPECT_EQ(separators, 6);
  EXPECT_TRUE(Contains(lines[15], "----  ----")) << lines[15];
  EXPECT_EQ(lines[49], "49  .avi  iRiver PMP100 (*.avi)");
  EXPECT_TRUE(Contains(lines[50], "----  ----")) << lines[50];
  EXPECT_EQ(lines[51], "51  .mp4  MP4 - H.264 / AAC Video (*.mp4)");
  EXPECT_EQ(lines[52], "52  .mkv  MKV - H.265 / Opus Video (*.mkv)");
  EXPECT_EQ(lines[53], "53  .webm WEBM - VP9 / Opus Video (*.webm)");
  EXPECT_EQ(lines[54], "54  .opus OPUS - Opus Audio (*.opus)");
}

}  // namespace
