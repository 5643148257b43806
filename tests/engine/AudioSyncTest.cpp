// The audio path end to end, counted in decoded samples: synchronisation by
// trimming and by drift compensation, the short last frame of a drained
// encoder, and the PCM sample sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "EngineRunner.h"
#include "FFmpeg.h"
#include "FixtureMaker.h"
#include "MediaInspect.h"
#include "TestSupport.h"

namespace {

using enginetest::Options;
using enginetest::Outcome;

constexpr int kRate = 44100;

fixtures::FixtureSpec Tone(double seconds) {
  fixtures::FixtureSpec spec;
  spec.videoCodec = "";
  spec.audioCodec = "pcm_s16le";
  spec.seconds = seconds;
  spec.exactAudioLength = true;
  return spec;
}

// Six seconds of video with audio whose timestamps run 2 % fast: the samples
// fall 0.12 s short of the pictures by the end.
fixtures::FixtureSpec Drifting() {
  fixtures::FixtureSpec spec;
  spec.videoCodec = "mpeg4";
  spec.audioCodec = "pcm_s16le";
  spec.width = 160;
  spec.height = 120;
  spec.seconds = 6;
  spec.audioClockScale = 1.02;
  spec.exactAudioLength = true;
  return spec;
}

struct Decoded {
  int64_t samples = 0;
  int64_t longestQuiet = 0;  // the longest run of near-silent samples
};

// Counts the samples of the first channel; the fixtures' tone is near zero
// for a single sample at each crossing, so longer quiet runs are inserted
// silence.
Decoded Decode(const std::string& path) {
  Decoded d;
  int64_t quiet = 0;
  fixtures::DecodeFrames(path, "audio", [&](const AVFrame* f) {
    for (int i = 0; i < f->nb_samples; ++i) {
      double v = 0;
      switch (f->format) {
        case AV_SAMPLE_FMT_FLTP:
          v = reinterpret_cast<const float*>(f->data[0])[i];
          break;
        case AV_SAMPLE_FMT_S32:
          v = reinterpret_cast<const int32_t*>(f->data[0])[i * f->ch_layout.nb_channels] / 2147483648.0;
          break;
        default:
          v = reinterpret_cast<const int16_t*>(f->data[0])[i * f->ch_layout.nb_channels] / 32768.0;
          break;
      }
      quiet = std::abs(v) < 0.005 ? quiet + 1 : 0;
      d.longestQuiet = std::max(d.longestQuiet, quiet);
    }
    d.samples += f->nb_samples;
  });
  return d;
}

class AudioSync : public enginetest::EngineTest {};

TEST_F(AudioSync, SamplesArriveAsTheSettingsSay) {
  struct Case {
    const char* name;
    fixtures::FixtureSpec spec;
    Options before, after;
    const char* output;
    int64_t samples;     // decoded from the output
    int64_t tolerance;
    int64_t padding;     // silence a codec may add after the last sample
    const char* logged;  // a line that must be logged, or ""
  } cases[] = {
      // Audio 0.2 s before the output's start: 8820 samples are dropped, over
      // several chunks.
      {"early", Tone(2), {{"itsoffset", "-0.2"}},
       {{"acodec", "pcm_s16le"}, {"async", "1"}, {"v", "3"}}, "early.wav", 2 * kRate - 8820, 2, 0,
       "discarding 8820 audio samples"},
      // Drift below the threshold is taken up by the resampler: the audio
      // lasts as long as the video (less the lag the compensation keeps).
      {"compensated", Drifting(), {},
       {{"vcodec", "mpeg4"}, {"acodec", "pcm_s16le"}, {"async", "1000"}, {"v", "3"}},
       "compensated.mkv", 6 * kRate, kRate * 3 / 100, 0, "compensating audio timestamp drift:"},
      // Without -async the samples are only counted.
      {"counted", Drifting(), {}, {{"vcodec", "mpeg4"}, {"acodec", "pcm_s16le"}}, "counted.mkv",
       6 * kRate * 100 / 102, 2, 0, ""},
      // 44400 samples are not a whole number of 1024-sample AAC frames: the
      // last one goes out short and nothing is lost.
      {"short last frame", Tone(44400.0 / kRate), {}, {{"acodec", "aac"}}, "tail.m4a", 44400, 0, 1023, ""},
      {"pcm 24", Tone(44400.0 / kRate), {}, {{"acodec", "pcm_s24le"}}, "s24.wav", 44400, 0, 0, ""},
      {"pcm 32", Tone(44400.0 / kRate), {}, {{"acodec", "pcm_s32le"}}, "s32.wav", 44400, 0, 0, ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.spec.path = dir.File(std::string("in-") + c.output + (c.spec.videoCodec.empty() ? ".wav" : ".mkv"));
    std::string error;
    ASSERT_TRUE(fixtures::MakeFixture(c.spec, &error)) << error;
    const std::string output = dir.File(c.output);
    Outcome run = enginetest::Convert(c.before, c.spec.path, c.after, output);
    ASSERT_TRUE(run.opened) << run.openError;
    EXPECT_TRUE(run.finished) << run.message;
    const Decoded out = Decode(output);
    const int64_t samples = out.samples;
    EXPECT_GE(samples, c.samples - c.tolerance);
    EXPECT_LE(samples, c.samples + c.tolerance + c.padding);
    // Nothing but a start alignment (at most a few dozen samples) inserts silence.
    EXPECT_LT(out.longestQuiet, c.padding + 100);
    if (*c.logged) {
      EXPECT_TRUE(run.Logged(c.logged)) << c.logged;
    }
    EXPECT_NEAR(fixtures::AudioPeak(output), c.spec.amplitude, 0.02);
  }
}

}  // namespace
