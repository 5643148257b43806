// Text subtitles through a conversion: every cue arrives, with its time, its
// duration and its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "EngineRunner.h"
#include "FFmpeg.h"
#include "FixtureMaker.h"
#include "MediaInspect.h"
#include "TestSupport.h"

namespace {

using enginetest::Options;
using enginetest::Outcome;

struct Cue {
  int64_t startMs, durationMs;  // from the first picture
  std::string text;
  unsigned rects;
};

struct CodecFree {
  void operator()(AVCodecContext* c) const { ml::avcodec_free_context(&c); }
};
struct InputClose {
  void operator()(AVFormatContext* f) const { ml::avformat_close_input(&f); }
};

// The cues of the first subtitle stream, decoded, timed from the first
// picture (muxers may move the whole file's start); the codec name in `codec`.
std::vector<Cue> ReadCues(const std::string& path, std::string& codec) {
  std::vector<Cue> cues;
  AVFormatContext* raw = nullptr;
  if (ml::avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return cues;
  std::unique_ptr<AVFormatContext, InputClose> fc(raw);
  if (ml::avformat_find_stream_info(raw, nullptr) < 0) return cues;
  int index = -1;
  for (unsigned i = 0; i < raw->nb_streams && index < 0; ++i)
    if (raw->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) index = static_cast<int>(i);
  if (index < 0) return cues;
  const AVStream* st = raw->streams[index];
  codec = ml::avcodec_get_name(st->codecpar->codec_id);
  const AVCodec* decoder = ml::avcodec_find_decoder(st->codecpar->codec_id);
  if (!decoder) return cues;
  std::unique_ptr<AVCodecContext, CodecFree> ctx(ml::avcodec_alloc_context3(decoder));
  ml::avcodec_parameters_to_context(ctx.get(), st->codecpar);
  ctx->pkt_timebase = st->time_base;
  if (ml::avcodec_open2(ctx.get(), decoder, nullptr) < 0) return cues;
  AVPacket* pkt = ml::av_packet_alloc();
  int64_t firstPicture = INT64_MAX;
  while (ml::av_read_frame(raw, pkt) >= 0) {
    const AVStream* from = raw->streams[pkt->stream_index];
    if (from->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && pkt->pts != AV_NOPTS_VALUE)
      firstPicture =
          std::min(firstPicture, ml::av_rescale_q(pkt->pts, from->time_base, AVRational{1, 1000}));
    if (pkt->stream_index == index) {
      AVSubtitle sub{};
      int got = 0;
      if (ml::avcodec_decode_subtitle2(ctx.get(), &sub, &got, pkt) >= 0 && got) {
        Cue cue{ml::av_rescale_q(pkt->pts, st->time_base, AVRational{1, 1000}),
                ml::av_rescale_q(pkt->duration, st->time_base, AVRational{1, 1000}), "",
                sub.num_rects};
        for (unsigned r = 0; r < sub.num_rects; ++r)
          if (sub.rects[r]->ass) cue.text += sub.rects[r]->ass;
        cues.push_back(cue);
        ml::avsubtitle_free(&sub);
      }
    }
    ml::av_packet_unref(pkt);
  }
  ml::av_packet_free(&pkt);
  if (firstPicture != INT64_MAX)
    for (Cue& cue : cues) cue.startMs -= firstPicture;
  return cues;
}

class Subtitles : public enginetest::EngineTest {};

TEST_F(Subtitles, EveryCueKeepsItsTimeDurationAndText) {
  fixtures::FixtureSpec spec;
  spec.path = dir.File("subtitled.mkv");
  spec.videoCodec = "mpeg4";
  spec.audioCodec = "";
  spec.subtitleCodec = "subrip";
  spec.seconds = 4;
  std::string error;
  ASSERT_TRUE(fixtures::MakeFixture(spec, &error)) << error;
  std::string sourceCodec;
  const std::vector<Cue> source = ReadCues(spec.path, sourceCodec);
  ASSERT_EQ(static_cast<int>(source.size()), fixtures::SubtitleCue::Count(spec.seconds));
  for (size_t k = 0; k < source.size(); ++k) {
    ASSERT_EQ(source[k].startMs, std::llround(fixtures::SubtitleCue::Start(k) * 1000));
    ASSERT_EQ(source[k].durationMs, fixtures::SubtitleCue::kDurationMs);
  }
  struct Case {
    Options options;
    const char* output;
    const char* codec;  // of the output's subtitle stream
  } cases[] = {
      {{{"vcodec", "mpeg4"}, {"scodec", "subrip"}}, "subrip.mkv", "subrip"},
      {{{"vcodec", "mpeg4"}, {"scodec", "ass"}}, "ass.mkv", "ass"},
      // Matroska's own subtitle encoder when none is named.
      {{{"vcodec", "mpeg4"}}, "default.mkv", "ass"},
      {{{"vcodec", "mpeg4"}, {"scodec", "copy"}}, "copied.mkv", "subrip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const std::string output = dir.File(c.output);
    Outcome run = enginetest::Convert(spec.path, c.options, output);
    ASSERT_TRUE(run.opened) << run.openError;
    EXPECT_TRUE(run.finished) << run.message;
    EXPECT_FALSE(run.Logged("Subtitle packets must have a pts"));
    std::string codec;
    const std::vector<Cue> cues = ReadCues(output, codec);
    EXPECT_EQ(codec, c.codec);
    ASSERT_EQ(cues.size(), source.size());
    for (size_t k = 0; k < cues.size(); ++k) {
      EXPECT_EQ(cues[k].startMs, source[k].startMs) << k;
      EXPECT_EQ(cues[k].durationMs, source[k].durationMs) << k;
      EXPECT_NE(cues[k].text.find("Cue " + std::to_string(k)), std::string::npos) << cues[k].text;
    }
    const fixtures::MediaFacts out = fixtures::Inspect(output);
    ASSERT_TRUE(out.ok) << out.error;
    ASSERT_NE(out.First("video"), nullptr);
    EXPECT_NEAR(out.First("video")->endTime, spec.seconds, 0.05);
  }
}

// DVB subtitles carry no duration: a second packet clears the screen. Clears
// in the source pass through; the last cue's, missing from the source, goes
// out at the end of the run at the time the decoder gives (the page time-out,
// 30 s).
TEST_F(Subtitles, DvbSubtitlesAreShownAndCleared) {
  fixtures::FixtureSpec spec;
  spec.path = dir.File("dvb.ts");
  spec.videoCodec = "mpeg4";
  spec.audioCodec = "";
  spec.subtitleCodec = "dvbsub";
  spec.seconds = 2.5;  // the cue at 2.25 s is not cleared in the source
  std::string error;
  ASSERT_TRUE(fixtures::MakeFixture(spec, &error)) << error;
  // Matroska keeps the times as written (the transport stream reader moves a
  // DVB subtitle far from the clock onto the clock).
  const std::string output = dir.File("out.mkv");
  Outcome run = enginetest::Convert(spec.path, {{"vcodec", "mpeg4"}, {"scodec", "dvbsub"}}, output);
  ASSERT_TRUE(run.opened) << run.openError;
  EXPECT_TRUE(run.finished) << run.message;
  std::string codec;
  const std::vector<Cue> cues = ReadCues(output, codec);
  EXPECT_EQ(codec, "dvb_subtitle");
  const std::vector<std::pair<int64_t, bool>> expected = {
      {250, true}, {750, false}, {1250, true}, {1750, false}, {2250, true}, {32250, false}};
  ASSERT_EQ(cues.size(), expected.size());
  for (size_t k = 0; k < cues.size(); ++k) {
    EXPECT_EQ(cues[k].startMs, expected[k].first) << k;
    EXPECT_EQ(cues[k].rects > 0, expected[k].second) << k;
  }
}

}  // namespace
