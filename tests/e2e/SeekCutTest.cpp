// Cuts of the real RealMedia sample: -ss before or after -i with -t give both
// streams the length asked, and the sound of the output is the source's own
// sound from the seek point, found by correlating decoded samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "FFmpeg.h"
#include "FixtureMaker.h"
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

using Sound = fixtures::SoundTrack;

// The loudness of the sound in 5 ms steps from `from` for `length` seconds,
// `shift` seconds later in the file: a lossy codec keeps it where the
// waveform itself changes.
constexpr double kStep = 0.005;

std::vector<double> Envelope(const Sound& sound, double from, double length, double shift) {
  std::vector<double> envelope;
  const int perStep = static_cast<int>(kStep * sound.rate);
  for (double t = from; t < from + length; t += kStep) {
    double energy = 0;
    for (int i = 0; i < perStep; ++i) {
      const double v = sound.At(t + shift + static_cast<double>(i) / sound.rate);
      energy += v * v;
    }
    envelope.push_back(std::sqrt(energy / perStep));
  }
  return envelope;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = std::min(a.size(), b.size());
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) {
    ma += a[i];
    mb += b[i];
  }
  ma /= static_cast<double>(n);
  mb /= static_cast<double>(n);
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < n; ++i) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) * (a[i] - ma);
    bb += (b[i] - mb) * (b[i] - mb);
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// The lag from the seek point (within 0.5 s, in 5 ms steps) at which the
// source's values match the output's best, and how well: `heard` are the
// output's values at `times`, `source(t)` the source's value at time t.
template <class Source>
std::pair<double, double> BestLag(const std::vector<double>& times,
                                  const std::vector<double>& heard, Source source, double seek) {
  double bestLag = 0, best = -1;
  for (int step = -100; step <= 100; ++step) {
    const double lag = step * kStep;
    std::vector<double> there;
    for (double t : times) there.push_back(source(seek + lag + t));
    const double c = Correlation(heard, there);
    if (c > best) {
      best = c;
      bestLag = lag;
    }
  }
  return {bestLag, best};
}

// Where the output's sound lies in the source, by its loudness over the cut
// less its first and last quarter second.
std::pair<double, double> SoundLag(const Sound& out, const Sound& source, double seek, double cut) {
  const std::vector<double> heard = Envelope(out, 0.25, cut - 0.5, 0);
  std::vector<double> times;
  for (size_t i = 0; i < heard.size(); ++i) times.push_back(0.25 + static_cast<double>(i) * kStep);
  std::vector<double> loudness = Envelope(source, 0.25 + seek - 0.5, cut + 0.5, 0);
  const double origin = 0.25 + seek - 0.5;
  auto at = [&](double t) {
    const long i = std::lround((t - origin) / kStep);
    return i >= 0 && i < static_cast<long>(loudness.size()) ? loudness[static_cast<size_t>(i)] : 0.0;
  };
  return BestLag(times, heard, at, seek);
}

// Where the output's pictures lie in the source, by the brightness of each
// picture shown over the cut less its first and last quarter second.
std::pair<double, double> PictureLag(const fixtures::SyncEvents& out,
                                     const fixtures::SyncEvents& source, double seek, double cut) {
  std::vector<double> times, seen;
  for (size_t i = 0; i < out.pictureTimes.size(); ++i) {
    const double t = out.pictureTimes[i];
    if (t < 0.25 || t > cut - 0.25) continue;
    times.push_back(t);
    seen.push_back(out.pictureLumas[i]);
  }
  return BestLag(times, seen, [&](double t) { return source.BrightnessAt(t); }, seek);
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

  const Sound out = fixtures::DecodeSound(output);
  ASSERT_TRUE(out.ok);
  // Decoded, so that an encoder's priming does not count.
  EXPECT_NEAR(static_cast<double>(out.samples.size()) / out.rate, cut.length, 0.1);
  // The source as a player decodes it from its start.
  const Sound whole = fixtures::DecodeSound(source, cut.seek + cut.length + 1);
  const auto [lag, correlation] = SoundLag(out, whole, cut.seek, cut.length);
  std::printf("[%s] sound lag %.3f s, correlation %.3f\n", cut.name, lag, correlation);
  EXPECT_NEAR(lag, 0, 0.025) << "the sound is not the source's from the seek point";
  EXPECT_GT(correlation, 0.9);

  const fixtures::SyncEvents seen = fixtures::MeasureSync(output);
  const fixtures::SyncEvents shown = fixtures::MeasureSync(source, cut.seek + cut.length + 1);
  ASSERT_TRUE(seen.ok && shown.ok) << seen.error << shown.error;
  const auto [pictureLag, match] = PictureLag(seen, shown, cut.seek, cut.length);
  std::printf("[%s] picture lag %.3f s, correlation %.3f\n", cut.name, pictureLag, match);
  EXPECT_LE(std::fabs(pictureLag), seen.frameDuration)
      << "the pictures are not the source's from the seek point";
  // The short clip's brightness changes little from picture to picture.
  EXPECT_GT(match, 0.8);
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
