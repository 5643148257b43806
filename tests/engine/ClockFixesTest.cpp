// Settings that used to reach the wrong stream or the wrong clock: bit rates
// set for one kind of stream only, a padded packed picture, film into DV,
// a cut that starts after an -itsoffset gap, sound that outlasts the
// pictures in a format that carries it inside them, the encoder's priming
// played in formats that cannot skip it, and the picture chosen for each
// frame when there are fewer frames than pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "EngineRunner.h"
#include "FFmpeg.h"
#include "FixtureMaker.h"
#include "MediaInspect.h"
#include "MediaLib.h"
#include "SyncFixture.h"
#include "SyncMeasure.h"
#include "TestSupport.h"

namespace {

using enginetest::Options;
using enginetest::Outcome;

fixtures::FixtureSpec SmallClip(double seconds) {
  fixtures::FixtureSpec spec;
  spec.videoCodec = "mpeg4";
  spec.width = 160;
  spec.height = 120;
  spec.seconds = seconds;
  return spec;
}

// Bits per second of the first audio stream: its packet bytes over its length.
double AudioBitrate(const std::string& path) {
  AVFormatContext* fc = nullptr;
  if (ml::avformat_open_input(&fc, path.c_str(), nullptr, nullptr) < 0) return -1;
  int64_t bytes = 0;
  double first = -1, last = 0;
  AVPacket* pkt = ml::av_packet_alloc();
  while (ml::av_read_frame(fc, pkt) >= 0) {
    const AVStream* st = fc->streams[pkt->stream_index];
    if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && pkt->pts != AV_NOPTS_VALUE) {
      bytes += pkt->size;
      const double t = pkt->pts * av_q2d(st->time_base);
      if (first < 0) first = t;
      last = t + pkt->duration * av_q2d(st->time_base);
    }
    ml::av_packet_unref(pkt);
  }
  ml::av_packet_free(&pkt);
  ml::avformat_close_input(&fc);
  return last > first ? static_cast<double>(bytes) * 8 / (last - first) : -1;
}

class ClockFixes : public enginetest::EngineTest {
 protected:
  // A Matroska sync clip (MPEG-4 and AC-3) at the frame rate: a flash and a
  // beep at every whole second. Empty when it could not be made.
  std::string FlashClip(int fps, double seconds) {
    fixtures::SyncClipSpec spec;
    spec.path = dir.File("flashes.mkv");
    spec.format = "matroska";
    spec.videoCodec = "mpeg4";
    spec.fps = fps;
    spec.seconds = seconds;
    std::string error;
    const bool made = fixtures::MakeSyncClip(spec, &error);
    EXPECT_TRUE(made) << error;
    return made ? spec.path : "";
  }
};

TEST_F(ClockFixes, VideoBitratesLeaveTheAudioRateAlone) {
  const std::string input = Clip("in.mkv", SmallClip(2));
  struct Case {
    Options options;
    double audio;  // bits per second
  } cases[] = {
      {{{"vb", "300000"}, {"ab", "64000"}}, 64000},
      {{{"ab", "32000"}, {"b", "48000"}}, 32000},
      {{{"b", "600000"}, {"ab", "96000"}}, 96000},
  };
  for (const Case& c : cases) {
    Options options = {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}, {"ar", "44100"}};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const std::string output = dir.File("rates.avi");
    const Outcome run = enginetest::Convert(input, options, output);
    ASSERT_TRUE(run.finished) << run.message;
    EXPECT_NEAR(AudioBitrate(output), c.audio, c.audio * 0.05) << c.options.front().first;
  }
}

TEST_F(ClockFixes, PackedPicturesArePadded) {
  const std::string input = Clip("in.mkv", SmallClip(1));
  // The pad colour (black) as the bytes of one group of pixels.
  struct Case {
    const char* format;
    std::vector<uint8_t> black;
    int pixels;  // in the group
  } cases[] = {
      {"rgb24", {0, 0, 0}, 1},
      {"bgr24", {0, 0, 0}, 1},
      {"yuyv422", {16, 128, 16, 128}, 2},
      {"uyvy422", {128, 16, 128, 16}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string output = dir.File(std::string(c.format) + ".avi");
    const Outcome run = enginetest::Convert(
        input, {{"vcodec", "rawvideo"}, {"pix_fmt", c.format}, {"padtop", "16"}, {"an", ""}},
        output);
    ASSERT_TRUE(run.finished) << run.message;
    EXPECT_FALSE(run.Logged("error padding picture"));
    int pictures = 0, wrong = 0;
    fixtures::DecodeFrames(output, "video", [&](const AVFrame* f) {
      ++pictures;
      EXPECT_EQ(f->height, 136);
      const size_t bytes = c.black.size();
      for (int y = 0; y < f->height; ++y) {
        const uint8_t* row = f->data[0] + y * f->linesize[0];
        bool black = true;
        for (int x = 0; x < f->width / c.pixels && black; ++x)
          black = std::equal(c.black.begin(), c.black.end(), row + x * bytes);
        if (black != (y < 16)) ++wrong;
      }
    });
    EXPECT_GT(pictures, 20);
    EXPECT_EQ(wrong, 0) << "rows that are padded but should not be, or the reverse";
  }
}

TEST_F(ClockFixes, FilmIntoDvKeepsItsLength) {
  fixtures::FixtureSpec spec = SmallClip(2);
  spec.fpsNum = 24000;
  spec.fpsDen = 1001;
  const std::string input = Clip("film.mkv", spec);
  const std::string output = dir.File("film.dv");
  const Outcome run = enginetest::Convert(input, {{"target", "film-dv"}}, output);
  ASSERT_TRUE(run.finished) << run.message;
  const fixtures::MediaFacts facts = fixtures::Inspect(output);
  ASSERT_TRUE(facts.ok) << facts.error;
  const fixtures::StreamFacts* video = facts.First("video");
  const fixtures::StreamFacts* audio = facts.First("audio");
  ASSERT_NE(video, nullptr);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(video->frameRateNum, 30000);
  EXPECT_EQ(video->frameRateDen, 1001);
  EXPECT_NEAR(video->Duration(), 2.0, 0.1);
  EXPECT_NEAR(audio->Duration(), 2.0, 0.1);
}

// -itsoffset 3 puts the source 3 s into the output; -t 2 keeps the first 2 s
// of the output, which the first picture fills.
TEST_F(ClockFixes, CutBeforeAnOffsetSourceKeepsTheFilledPicture) {
  const std::string input = Clip("in.mkv", SmallClip(2));
  const std::string output = dir.File("offset.mp4");
  const Outcome run = enginetest::Convert({{"itsoffset", "3"}}, input,
                                          {{"t", "2"}, {"vcodec", "mpeg4"}, {"an", ""}}, output);
  ASSERT_TRUE(run.finished) << run.message;
  const fixtures::MediaFacts facts = fixtures::Inspect(output);
  ASSERT_TRUE(facts.ok) << facts.error;
  ASSERT_NE(facts.First("video"), nullptr);
  EXPECT_NEAR(facts.First("video")->Duration(), 2.0, 0.05);
}

// Flash's SWF writes the sound inside the picture frames: sound after the
// last picture would be lost, so that picture stays on until the sound ends
// (and no longer than -t). Formats with streams of their own are left alone.
TEST_F(ClockFixes, SoundAfterTheLastPictureIsKeptWhereItRidesOnThePictures) {
  fixtures::FixtureSpec spec = SmallClip(2);
  spec.audioSeconds = 3.5;
  const std::string input = Clip("long-sound.mkv", spec);
  struct Case {
    const char* output;
    Options cut;
    double videoEnd, audioEnd;
  } cases[] = {
      {"held.swf", {}, 3.5, 3.5},
      {"cut.swf", {{"t", "3"}}, 3.0, 3.0},
      {"own-streams.flv", {}, 2.0, 3.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    Options options = {{"vcodec", "flv"}, {"acodec", "libmp3lame"}, {"ar", "44100"}};
    options.insert(options.end(), c.cut.begin(), c.cut.end());
    const std::string output = dir.File(c.output);
    const Outcome run = enginetest::Convert(input, options, output);
    ASSERT_TRUE(run.finished) << run.message;
    const fixtures::MediaFacts facts = fixtures::Inspect(output);
    ASSERT_TRUE(facts.ok) << facts.error;
    ASSERT_TRUE(facts.First("video") && facts.First("audio"));
    EXPECT_NEAR(facts.First("video")->endTime, c.videoEnd, 0.1);
    EXPECT_NEAR(facts.First("audio")->endTime, c.audioEnd, 0.1);
  }
}

// AVI and SWF play the samples an audio encoder puts in front of the sound
// (mp3's 1105, AC-3's 256): the sound is given from that much after its
// start, so that each beep is heard with its flash, not a priming later.
TEST_F(ClockFixes, PlayedPrimingDoesNotDelayTheSound) {
  const std::string input = FlashClip(25, 3);
  const fixtures::SyncEvents source = fixtures::MeasureSync(input);
  ASSERT_TRUE(source.ok && !source.Offsets().empty()) << source.error;
  const double own = source.Offsets().front();
  struct Case {
    const char* output;
    Options codecs;
  } cases[] = {
      {"mp3.avi", {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}}},
      {"ac3.avi", {{"vcodec", "mpeg4"}, {"acodec", "ac3"}}},
      {"mp3.swf", {{"vcodec", "flv"}, {"acodec", "libmp3lame"}, {"ar", "44100"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const std::string output = dir.File(c.output);
    const Outcome run = enginetest::Convert(input, c.codecs, output);
    ASSERT_TRUE(run.finished) << run.message;
    const fixtures::SyncEvents out = fixtures::MeasureSync(output);
    ASSERT_TRUE(out.ok) << out.error;
    const std::vector<double> offsets = out.Offsets();
    ASSERT_EQ(offsets.size(), source.Offsets().size());
    // Within a few milliseconds (the beep's first loud sample, after a lossy
    // codec). The priming takes the place of the sound's first samples: the
    // beep at 0 s is heard only once they are played.
    for (size_t i = 1; i < offsets.size(); ++i) EXPECT_NEAR(offsets[i], own, 0.008) << i << " s";
  }
}

// With fewer frames than pictures, each frame shows the picture nearest it:
// a 30 fps clip whose picture flashes white on one frame at every whole
// second, made 15, 24 or 25 fps, keeps every flash at its second (taking
// the first picture within a frame showed the one before the flash there,
// and lost the flash).
TEST_F(ClockFixes, FewerFramesShowTheNearestPictures) {
  const std::string input = FlashClip(30, 4);
  const fixtures::SyncEvents source = fixtures::MeasureSync(input);
  ASSERT_TRUE(source.ok) << source.error;
  for (const char* rate : {"15", "24", "25"}) {
    SCOPED_TRACE(std::string(rate) + " fps");
    const std::string output = dir.File(std::string("at") + rate + ".mkv");
    const Outcome run =
        enginetest::Convert(input, {{"vcodec", "mpeg4"}, {"r", rate}, {"acodec", "ac3"}}, output);
    ASSERT_TRUE(run.finished) << run.message;
    const fixtures::SyncEvents out = fixtures::MeasureSync(output);
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.flashes.size(), source.flashes.size());
    for (double flash : out.flashes) EXPECT_NEAR(flash, std::round(flash), 0.01);
  }
}

}  // namespace
