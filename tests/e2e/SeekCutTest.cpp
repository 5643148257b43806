// Cuts of the real RealMedia sample: -ss before or after -i with -t give both
// streams the length asked, and the sound of the output is the source's own
// sound from the seek point, found by correlating decoded samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "FFmpeg.h"
#include "FixtureMaker.h"
#include "LagMeasure.h"
#include "MediaInspect.h"
#include "SyncMeasure.h"
#include "TestSupport.h"

namespace {

constexpr char kSample[] = "rv40-cook-576x324-2m19s.rmvb";
constexpr char kShort[] = "rv10-ac3mono-352x288-5s.rm";

using Options = std::vector<std::pair<std::string, std::string>>;

std::string Convert(const Options& before, const std::string& input, const Options& after,
                    const std::string& output) {
  TCustomFFmpeg engine;
  engine.PrepareTask();
  for (const auto& [name, value] : before) engine.ParseOption(name, value);
  if (!engine.OpenInputFile(input)) return engine.LastError;
  for (const auto& [name, value] : after) engine.ParseOption(name, value);
  if (!engine.OpenOutputFile(output)) return engine.LastError;
  engine.Start(false);
  if (engine.ExceptionRaised) return engine.ExceptionMessage;
  return engine.Finished ? "" : "not finished";
}

struct Cut {
  const char* name;
  const char* source;
  double seek;
  bool beforeInput;
  double length;  // -t
};

void PrintTo(const Cut& cut, std::ostream* os) {
  *os << cut.name;
}

class SeekCut : public ::testing::TestWithParam<Cut> {
 protected:
  void SetUp() override { ASSERT_TRUE(fixtures::EnsureLibraries()); }
  testsupport::TempDir dir;
};

TEST_P(SeekCut, BothStreamsHoldTheAskedSecondsOfTheSource) {
  const Cut& cut = GetParam();
  REQUIRE_MEDIA(cut.source);
  const std::string source = testsupport::MediaPath(cut.source);
  const Options seekOption = {{"ss", std::to_string(cut.seek)}};
  const Options codecs = {
      {"t", std::to_string(cut.length)}, {"vcodec", "mpeg4"}, {"acodec", "aac"}, {"y", ""}};
  Options after = codecs;
  if (!cut.beforeInput) after.insert(after.begin(), seekOption.begin(), seekOption.end());
  const std::string output = dir.File("cut.mp4");
  ASSERT_EQ(Convert(cut.beforeInput ? seekOption : Options{}, source, after, output), "");
  const fixtures::MediaFacts facts = fixtures::Inspect(output);
  ASSERT_TRUE(facts.ok) << facts.error;
  ASSERT_NE(facts.First("video"), nullptr);
  ASSERT_NE(facts.First("audio"), nullptr);
  EXPECT_NEAR(facts.First("video")->Duration(), cut.length, 0.1);

  const fixtures::SoundTrack out = fixtures::DecodeSound(output);
  ASSERT_TRUE(out.ok);
  // Decoded, so that an encoder's priming does not count.
  EXPECT_NEAR(static_cast<double>(out.samples.size()) / out.rate, cut.length, 0.1);
  // The source as a player decodes it from its start; the cut less its
  // first and last quarter second.
  const fixtures::SoundTrack whole = fixtures::DecodeSound(source, cut.seek + cut.length + 1);
  const double from = 0.25, length = cut.length - 0.5;
  const fixtures::Lag sound = fixtures::SoundLag(out, whole, from, length, cut.seek);
  std::printf("[%s] sound lag %.3f s, correlation %.3f\n", cut.name, sound.seconds,
              sound.correlation);
  EXPECT_NEAR(sound.seconds, 0, 0.025) << "the sound is not the source's from the seek point";
  EXPECT_GT(sound.correlation, 0.9);

  const fixtures::SyncEvents seen = fixtures::MeasureSync(output);
  const fixtures::SyncEvents shown = fixtures::MeasureSync(source, cut.seek + cut.length + 1);
  ASSERT_TRUE(seen.ok && shown.ok) << seen.error << shown.error;
  const fixtures::Lag pictures = fixtures::PictureLag(seen, shown, from, length, cut.seek);
  std::printf("[%s] picture lag %.3f s, correlation %.3f\n", cut.name, pictures.seconds,
              pictures.correlation);
  EXPECT_LE(std::fabs(pictures.seconds), seen.frameDuration)
      << "the pictures are not the source's from the seek point";
  // The short clip's brightness changes little from picture to picture.
  EXPECT_GT(pictures.correlation, 0.8);
}

// After an input seek the RealMedia reader hands over the key frame before
// the B pictures that are shown before it (at 30 s and 60 s in the sample):
// the cut must still start at the asked time.
INSTANTIATE_TEST_SUITE_P(Seeks, SeekCut,
                         ::testing::Values(Cut{"ss10_input", kSample, 10, true, 5},
                                           Cut{"ss30_input", kSample, 30, true, 5},
                                           Cut{"ss60_input", kSample, 60, true, 5},
                                           Cut{"ss10_output", kSample, 10, false, 5},
                                           Cut{"ss30_output", kSample, 30, false, 5},
                                           Cut{"ss60_output", kSample, 60, false, 5},
                                           Cut{"rv10_ss3_input", kShort, 3, true, 2},
                                           Cut{"rv10_ss3_output", kShort, 3, false, 2}),
                         [](const ::testing::TestParamInfo<Cut>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
