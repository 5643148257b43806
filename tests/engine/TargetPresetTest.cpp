// Target presets: the norm decision with its log line and refusals, the
// settings of each kind, and the private options reaching real encoders.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "EngineRunner.h"
#include "FFmpeg.h"
#include "FixtureMaker.h"
#include "MediaInspect.h"
#include "TestSupport.h"

namespace {

// Each test gets a freshly prepared engine, and every line it logs is kept in logs as a (level,
// message) pair so tests can check both the wording and the level.
class Targets : public ::testing::Test {
 protected:
  void SetUp() override {
    // Asserting in SetUp stops the test before its body runs when the libraries cannot be loaded.
    ASSERT_TRUE(fixtures::EnsureLibraries());
    engine.PrepareTask();
    // The handler is installed after PrepareTask, so logs holds only what the test body makes the
    // engine say.
    engine.LogHandler = [this](TCustomFFmpeg*, int level, const std::string& msg) {
      logs.emplace_back(level, msg);
    };
  }
  // Returns the text of the FFMpegException that SetTargetPreset throws, or "(accepted)" when it
  // returns normally; an exception of any other type escapes and fails the test.
  std::string Refusal(const std::string& kind, const std::string& norm,
                      const std::string& fallback) {
    try {
      engine.SetTargetPreset(kind, norm, fallback);
    } catch (const FFMpegException& e) {
      return e.what();
    }
    return "(accepted)";
  }
  // The tests use index 0 for the video option context and 1 for the audio one. value starts at
  // -1, so a lookup that writes nothing reads back as -1.
  int64_t Int(int kind, const char* option) {
    int64_t value = -1;
    ml::av_opt_get_int(engine.CodecOptionContexts[kind].get(), option, 0, &value);
    return value;
  }
  // Exact-key lookup in the engine's private option dictionary; a missing entry gives an empty
  // string, which is how the svcd test shows that no muxrate was set.
  std::string Private(const char* name) const {
    const AVDictionaryEntry* e = ml::av_dict_get(engine.PrivateOptions.Get(), name, nullptr, 0);
    return e ? e->value : "";
  }
  // A video decoder context as an opened input leaves it.
  void AddInputVideo(AVRational timeBase) {
    // The context is allocated with no codec and gets only a type and a time base, which is what
    // the norm decision reads from input video.
    engine::CodecContextPtr codec(ml::avcodec_alloc_context3(nullptr));
    codec->codec_type = AVMEDIA_TYPE_VIDEO;
    codec->time_base = timeBase;
    // The stream goes into the slot at the current count before the count grows, so each call adds
    // one more input file with one video stream.
    engine.InputFiles[engine.NbInputFiles].Codecs.push_back(std::move(codec));
    ++engine.NbInputFiles;
  }
  TCustomFFmpeg engine;
  std::vector<std::pair<int, std::string>> logs;
};

// An input is opened first so the engine knows a frame aspect ratio; the "pal-" prefix names the
// norm, so nothing has to be assumed or logged.
TEST_F(Targets, PalDvdAfterOpeningAnInput) {
  testsupport::TempDir dir;
  fixtures::FixtureSpec spec;
  spec.path = dir.File("in.rm");
  spec.channels = 1;
  spec.seconds = 1;
  ASSERT_TRUE(fixtures::MakeFixture(spec));
  ASSERT_TRUE(engine.OpenInputFile(spec.path)) << engine.LastError;
  // Read before the preset is applied, because the check at the end expects this known aspect to
  // survive it.
  const float inputAspect = engine.FrameAspectRatio;
  ASSERT_GT(inputAspect, 0);
  engine.ParseOption("target", "pal-dvd");
  EXPECT_EQ(engine.FrameWidth, 720);
  EXPECT_EQ(engine.FrameHeight, 576);
  EXPECT_EQ(engine.FrameRate.num, 25);
  EXPECT_EQ(engine.FrameRate.den, 1);
  EXPECT_EQ(Int(0, "g"), 15);
  EXPECT_EQ(Int(0, "b"), 6000000);
  EXPECT_EQ(Int(0, "maxrate"), 9000000);
  EXPECT_EQ(Int(0, "bufsize"), 1835008);
  EXPECT_EQ(engine.VideoCodecName, "mpeg2video");
  EXPECT_EQ(engine.AudioCodecName, "ac3");
  EXPECT_EQ(Int(1, "b"), 448000);
  EXPECT_EQ(engine.AudioSampleRate, 48000);
  EXPECT_EQ(engine.AudioChannels, 2);  // the mono input becomes stereo
  ASSERT_NE(engine.FileOFormat, nullptr);
  EXPECT_STREQ(engine.FileOFormat->name, "dvd");
  EXPECT_EQ(engine.FormatOptionContext->packet_size, 2048u);
  EXPECT_EQ(Private("muxrate"), "10080000");
  EXPECT_FLOAT_EQ(engine.FrameAspectRatio, inputAspect);  // known: kept
  EXPECT_TRUE(logs.empty());                              // the norm was given
}

// With no input, no aspect is known and dvd falls back to 16:9; the 25/1 rate picks PAL (576
// lines) even though the fallback says ntsc.
TEST_F(Targets, DvdAspectDefaultsWhenNoneIsKnown) {
  engine.FrameRate = {25, 1};
  engine.SetTargetPreset("dvd", "auto", "ntsc");
  EXPECT_FLOAT_EQ(engine.FrameAspectRatio, 16.0f / 9.0f);
  EXPECT_EQ(engine.FrameHeight, 576);
}

TEST_F(Targets, VcdOnNtscFrameRateAssumesNtsc) {
  engine.FrameRate = {30000, 1001};
  AddInputVideo({1, 25});  // the frame rate decides first
  engine.ParseOption("target", "vcd");
  // Exactly one line, logged at level 1, shows that the assumption is reported once and at that
  // level.
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0], std::make_pair(1, std::string("Assuming NTSC for target.")));
  EXPECT_EQ(engine.FrameWidth, 352);
  EXPECT_EQ(engine.FrameHeight, 240);
  EXPECT_EQ(engine.FrameRate.num, 30000);
  EXPECT_EQ(engine.FrameRate.den, 1001);
  EXPECT_EQ(Int(0, "g"), 18);
  EXPECT_EQ(Int(0, "minrate"), 1150000);
  EXPECT_EQ(Int(0, "bufsize"), 327680);
  EXPECT_EQ(engine.VideoCodecName, "mpeg1video");
  EXPECT_EQ(engine.AudioCodecName, "mp2");
  EXPECT_EQ(Int(1, "b"), 224000);
  EXPECT_EQ(engine.AudioSampleRate, 44100);
  EXPECT_FLOAT_EQ(engine.MuxPreload, 0.44f);
  EXPECT_EQ(engine.FormatOptionContext->packet_size, 2324u);
  EXPECT_EQ(Private("muxrate"), "1411200");
  EXPECT_FLOAT_EQ(engine.FrameAspectRatio, 4.0f / 3.0f);
  ASSERT_NE(engine.FileOFormat, nullptr);
  EXPECT_STREQ(engine.FileOFormat->name, "vcd");
}

// At verbosity 0 the assumption is made but not logged: 25/1 still picks PAL, so vcd gets 288
// lines.
TEST_F(Targets, QuietVerbosityLogsNoAssumption) {
  engine.FrameRate = {25, 1};
  engine.Verbose = 0;
  engine.SetTargetPreset("vcd", "auto", "ntsc");
  EXPECT_TRUE(logs.empty());
  EXPECT_EQ(engine.FrameHeight, 288);
}

// With no frame rate and no input the preset is refused before anything is set, so the video codec
// name stays empty and no assumption is logged, whatever the fallback.
TEST_F(Targets, NoFrameRateIsRefusedEvenWithAFallback) {
  EXPECT_EQ(Refusal("vcd", "auto", "pal"), "frame_rate is invalid.");
  EXPECT_EQ(engine.VideoCodecName, "");
  EXPECT_TRUE(logs.empty());
}

// Each row runs svcd on its own engine and checks the chosen height (576 for PAL, 480 for NTSC)
// and the one logged line. Rate 12/1 matches neither norm, so an input time base decides
// (1001/30000 or 1001/24000 gives NTSC, 1/25 gives PAL), and with no input the fallback decides,
// with film counting as NTSC. An exact norm logs nothing. "PAL" is not the name "pal", so it is
// decided like auto.
TEST_F(Targets, NormDecisions) {
  struct {
    AVRational frameRate;
    AVRational streamTimeBase;  // {0, 0}: no input video
    const char* norm;
    const char* fallback;
    int height;
    const char* logged;
  } cases[] = {
      {{12, 1}, {0, 0}, "auto", "pal", 576, "Assuming PAL for target."},
      {{12, 1}, {0, 0}, "auto", "ntsc", 480, "Assuming NTSC for target."},
      {{12, 1}, {0, 0}, "auto", "film", 480, "Assuming NTSC for target."},
      {{12, 1}, {1001, 30000}, "auto", "pal", 480, "Assuming NTSC for target."},
      {{12, 1}, {1001, 24000}, "auto", "pal", 480, "Assuming NTSC for target."},
      {{12, 1}, {1, 25}, "auto", "ntsc", 576, "Assuming PAL for target."},
      {{24000, 1001}, {0, 0}, "auto", "pal", 480, "Assuming NTSC for target."},
      {{0, 0}, {0, 0}, "pal", "ntsc", 576, nullptr},
      {{0, 0}, {0, 0}, "ntsc", "pal", 480, nullptr},
      {{25, 1}, {0, 0}, "PAL", "ntsc", 576, "Assuming PAL for target."},  // names are exact
  };
  // A fresh engine per row keeps settings and captured lines from leaking between rows.
  for (auto& c : cases) {
    TCustomFFmpeg e;
    e.PrepareTask();
    std::vector<std::string> lines;
    e.LogHandler = [&](TCustomFFmpeg*, int, const std::string& msg) { lines.push_back(msg); };
    e.FrameRate = c.frameRate;
    // A zero denominator marks a row with no input video.
    if (c.streamTimeBase.den) {
      engine::CodecContextPtr codec(ml::avcodec_alloc_context3(nullptr));
      codec->codec_type = AVMEDIA_TYPE_VIDEO;
      codec->time_base = c.streamTimeBase;
      e.InputFiles[0].Codecs.push_back(std::move(codec));
      e.NbInputFiles = 1;
    }
    e.SetTargetPreset("svcd", c.norm, c.fallback);
    EXPECT_EQ(e.FrameHeight, c.height) << c.norm << " " << c.fallback << " " << c.frameRate.num;
    EXPECT_EQ(lines, c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{})
        << c.norm << " " << c.fallback;
  }
}

// Each DV kind sets size, pixel format, rate and 48 kHz stereo but no video codec name and no
// aspect. film-dv gets the NTSC values, and the spaces around " ntsc-dv50 " are ignored.
TEST_F(Targets, DvKinds) {
  struct {
    const char* target;
    int width, height;
    AVPixelFormat pixFmt;
    AVRational rate;
  } cases[] = {
      {"film-dv", 720, 480, AV_PIX_FMT_YUV411P, {30000, 1001}},  // DV has no film rate
      {"ntsc-dv", 720, 480, AV_PIX_FMT_YUV411P, {30000, 1001}},
      {"pal-dv", 720, 576, AV_PIX_FMT_YUV420P, {25, 1}},
      {"pal-dv50", 720, 576, AV_PIX_FMT_YUV422P, {25, 1}},
      {" ntsc-dv50 ", 720, 480, AV_PIX_FMT_YUV422P, {30000, 1001}},
  };
  for (auto& c : cases) {
    TCustomFFmpeg e;
    e.PrepareTask();
    // Starting from mono shows that the preset itself forces two channels.
    e.AudioChannels = 1;
    e.ParseOption("target", c.target);
    EXPECT_EQ(e.FrameWidth, c.width) << c.target;
    EXPECT_EQ(e.FrameHeight, c.height) << c.target;
    EXPECT_EQ(e.FramePixFmt, c.pixFmt) << c.target;
    EXPECT_EQ(e.FrameRate.num, c.rate.num) << c.target;
    EXPECT_EQ(e.FrameRate.den, c.rate.den) << c.target;
    EXPECT_EQ(e.AudioSampleRate, 48000) << c.target;
    EXPECT_EQ(e.AudioChannels, 2) << c.target;
    EXPECT_STREQ(e.FileOFormat->name, "dv") << c.target;
    EXPECT_EQ(e.VideoCodecName, "") << c.target;
    EXPECT_FLOAT_EQ(e.FrameAspectRatio, 0) << c.target;
  }
}

// The norm is decided before the kind is checked, so the PAL assumption is logged even though
// "vhs" is refused. "DVD" shows that kind names are case-sensitive, and a width still at 0 shows
// that a refusal applies no settings.
TEST_F(Targets, UnknownKindAfterTheNormDecision) {
  engine.FrameRate = {25, 1};
  EXPECT_EQ(Refusal("vhs", "auto", "ntsc"), "Unknown target type");
  EXPECT_EQ(logs, (std::vector<std::pair<int, std::string>>{{1, "Assuming PAL for target."}}));
  EXPECT_EQ(Refusal("DVD", "pal", "ntsc"), "Unknown target type");
  EXPECT_EQ(engine.FrameWidth, 0);
}

// The SVCD scan-offset user data that the MPEG-2 encoder puts into every
// picture when scan_offset is on: a user-data start code and the first bytes
// of the placeholder the player fills in.
bool HoldsScanOffsetUserData(const std::string& path) {
  // The whole output is read in binary so that the search below can match raw bytes.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The explicit length of 6 keeps the embedded zero bytes, which a plain C-string constructor
  // would cut off at the first one.
  return bytes.find(std::string("\x00\x00\x01\xB2\x10\x0E", 6)) != std::string::npos;
}

// The svcd preset's scan offset reaches the encoder the engine itself opens:
// read back from that encoder during the run, and found in the output.
TEST_F(Targets, SvcdScanOffsetReachesTheEnginesMpeg2Encoder) {
  // Parsing on the fixture's engine checks the settings without a run: for svcd no muxrate entry
  // is set, while scan_offset is set to "1".
  engine.ParseOption("target", "ntsc-svcd");
  EXPECT_EQ(engine.AudioChannels, 2);
  EXPECT_EQ(Int(0, "b"), 2040000);
  EXPECT_EQ(Int(0, "maxrate"), 2516000);
  EXPECT_EQ(engine.FormatOptionContext->packet_size, 2324u);
  EXPECT_EQ(Private("muxrate"), "");
  EXPECT_EQ(Private("scan_offset"), "1");

  testsupport::TempDir dir;
  fixtures::FixtureSpec spec;
  spec.path = dir.File("in.rm");
  spec.seconds = 1;
  ASSERT_TRUE(fixtures::MakeFixture(spec));
  const std::string output = dir.File("out.mpg");
  // A second engine does the real run, so the encoder checked below is the one this engine opens
  // from the target option.
  TCustomFFmpeg e;
  enginetest::Recorder rec;
  std::string error;
  ASSERT_TRUE(enginetest::Open(e, {}, spec.path, {{"target", "ntsc-svcd"}}, output, error)) << error;
  rec.Attach(e, false);
  bool found = false;
  int64_t scanOffset = -1, maxRate = -1;
  int gop = -1;
  // The handler looks at the encoders that are open at each progress report; found becomes true
  // only if an MPEG-2 video encoder is among them.
  e.ProgressHandler = [&](TCustomFFmpeg* sender, int, int, int, float, float, int64_t, int) {
    for (const AVCodecContext* encoder : sender->OpenEncoderList) {
      if (encoder->codec_id != AV_CODEC_ID_MPEG2VIDEO) continue;
      found = true;
      // scan_offset is a private option of the encoder, so it is read from priv_data rather than
      // from the codec context.
      ml::av_opt_get_int(encoder->priv_data, "scan_offset", 0, &scanOffset);
      gop = encoder->gop_size;
      maxRate = encoder->rc_max_rate;
    }
  };
  e.Start(false);
  const enginetest::Outcome run = rec.Take(e);
  EXPECT_TRUE(run.finished) << run.message;
  ASSERT_TRUE(found) << "no MPEG-2 encoder was open while the engine reported progress";
  EXPECT_EQ(scanOffset, 1);
  // 18 matches the NTSC group size that the vcd test also reads for its NTSC case.
  EXPECT_EQ(gop, 18);
  EXPECT_EQ(maxRate, 2516000);
  EXPECT_EQ(fixtures::Inspect(output).First("video")->codec, "mpeg2video");
  EXPECT_TRUE(HoldsScanOffsetUserData(output));
}

// A full pal-dvd conversion, checked only through the streams that the written file holds.
TEST_F(Targets, PalDvdConversionWritesADvdStream) {
  testsupport::TempDir dir;
  fixtures::FixtureSpec spec;
  spec.path = dir.File("in.rm");
  spec.seconds = 1;
  ASSERT_TRUE(fixtures::MakeFixture(spec));
  const std::string output = dir.File("out.vob");
  const enginetest::Outcome run =
      enginetest::Convert({}, spec.path, {{"target", "pal-dvd"}}, output);
  ASSERT_TRUE(run.opened) << run.openError;
  EXPECT_TRUE(run.finished) << run.message;
  const fixtures::MediaFacts facts = fixtures::Inspect(output);
  ASSERT_TRUE(facts.ok) << facts.error;
  const fixtures::StreamFacts* video = facts.First("video");
  const fixtures::StreamFacts* audio = facts.First("audio");
  ASSERT_TRUE(video && audio);
  EXPECT_EQ(video->codec, "mpeg2video");
  EXPECT_EQ(video->width, 720);
  EXPECT_EQ(video->height, 576);
  EXPECT_EQ(audio->codec, "ac3");
  EXPECT_EQ(audio->sampleRate, 48000);
  EXPECT_EQ(audio->channels, 2);
}

}  // namespace
