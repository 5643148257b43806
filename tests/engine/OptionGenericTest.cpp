// The generic option setter: the libraries' own option tables, the kind
// prefixes, renamed and private options, the remembered names and their copy
// into real codec and format contexts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EngineRunner.h"
#include "FFmpeg.h"
#include "FixtureMaker.h"
#include "MediaInspect.h"
#include "TestSupport.h"

namespace {

class GenericOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixtures::EnsureLibraries());
    engine.PrepareTask();
    // The handler captures this, so every message the engine logs is stored with its level in
    // logs; the bitrate warning test clears logs before each case and reads back exactly what that
    // call produced.
    engine.LogHandler = [this](TCustomFFmpeg*, int level, const std::string& msg) {
      logs.emplace_back(level, msg);
    };
  }
  // Index 0 is the video option context and index 1 the audio one: "vb" reaches only [0] and "ab"
  // only [1] in the bitrate cases.
  AVCodecContext* Kind(int i) { return engine.CodecOptionContexts[i].get(); }
  // GenericOptionNames holds names in the library's own spelling, not as given: "vb" is kept as
  // "b", "abt" as "bt" and "gop" as "g".
  bool Remembered(const std::string& name) const {
    const auto& names = engine.GenericOptionNames;
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  // An absent key and a stored empty value both give "", so an empty result only shows that
  // nothing was stored under the name.
  std::string Private(const char* name) const {
    const AVDictionaryEntry* e = ml::av_dict_get(engine.PrivateOptions.Get(), name, nullptr, 0);
    return e ? e->value : "";
  }
  TCustomFFmpeg engine;
  std::vector<std::pair<int, std::string>> logs;
};

TEST_F(GenericOptions, BitratesReachTheirKindsContexts) {
  struct {
    const char* name;
    const char* value;
    int64_t video, audio;
    const char* remembered;
  } cases[] = {
      {"b", "64000", 64000, 64000, "b"},
      {"vb", "300000", 300000, 0, "b"},
      {"ab", "96000", 0, 96000, "ab"},  // a codec option of its own on these libraries
  };
  // The expected untouched rate is read from a context allocated without a codec, so the test
  // follows whatever default the library gives instead of naming a number.
  engine::CodecContextPtr fresh(ml::avcodec_alloc_context3(nullptr));
  const int64_t defaultRate = fresh->bit_rate;
  // Each case gets a new engine, so GenericOptionNames holds only that case's name. The "v" of
  // "vb" is stripped and remembered as "b", while "ab" keeps its own name.
  for (auto& c : cases) {
    TCustomFFmpeg e;
    e.PrepareTask();
    EXPECT_TRUE(e.SetGenericOption(c.name, c.value)) << c.name;
    // A zero in the table means the context must keep the default. For "vb", the audio context [1]
    // stays at defaultRate.
    EXPECT_EQ(e.CodecOptionContexts[0]->bit_rate, c.video ? c.video : defaultRate) << c.name;
    EXPECT_EQ(e.CodecOptionContexts[1]->bit_rate, c.audio ? c.audio : defaultRate) << c.name;
    EXPECT_EQ(e.GenericOptionNames, std::vector<std::string>{c.remembered}) << c.name;
  }
}

TEST_F(GenericOptions, PrefixAndTrimming) {
  // The leading "a" picks the audio context and is stripped, so "abt" sets bit_rate_tolerance
  // there and is remembered as "bt".
  EXPECT_TRUE(engine.SetGenericOption("abt", "4000"));
  EXPECT_EQ(Kind(1)->bit_rate_tolerance, 4000);
  EXPECT_TRUE(Remembered("bt"));
  // Spaces around both name and value are trimmed before lookup and parsing.
  EXPECT_TRUE(engine.SetGenericOption("  maxrate ", " 900000 "));
  EXPECT_EQ(Kind(0)->rc_max_rate, 900000);
  // The integer overload sets the same field that a text value would.
  EXPECT_TRUE(engine.SetGenericOption("bufsize", int64_t{1835008}));
  EXPECT_EQ(Kind(0)->rc_buffer_size, 1835008);
  EXPECT_FALSE(engine.SetGenericOption("", "1"));
  EXPECT_FALSE(engine.SetGenericOption("b", "   "));
}

TEST_F(GenericOptions, UnknownNamesAndBadValuesChangeNothing) {
  // An unknown name given through ParseOption leaves no trace, as the checks at the end show.
  engine.ParseOption("nosuchoption", "12");
  EXPECT_FALSE(engine.SetGenericOption("nosuchoption", "12"));
  EXPECT_FALSE(engine.SetGenericOption("b", "fast"));
  // A kind prefix in front of an unknown rest is still rejected.
  EXPECT_FALSE(engine.SetGenericOption("vnosuch", "1"));
  EXPECT_TRUE(engine.GenericOptionNames.empty());
  EXPECT_TRUE(engine.PrivateOptions.Empty());
  engine::CodecContextPtr fresh(ml::avcodec_alloc_context3(nullptr));
  EXPECT_EQ(Kind(0)->bit_rate, fresh->bit_rate);
}

// "gop" is remembered as the library's "g", reaches the engine's own encoder
// through a real conversion (key pictures exactly every N pictures of the
// output), and stays out of decoders.
TEST_F(GenericOptions, GopReachesTheEncodersPictureGroupSize) {
  engine.ParseOption("gop", "12");
  EXPECT_EQ(Kind(0)->gop_size, 12);
  EXPECT_TRUE(Remembered("g"));
  engine::CodecContextPtr decoder(ml::avcodec_alloc_context3(nullptr));
  const int decoderDefault = decoder->gop_size;
  // Copying under a video-and-decoding mask leaves the decoder's gop_size at its default, so the
  // remembered "g" only reaches encoders.
  engine.CopyRememberedOptions(decoder.get(), Kind(0),
                               AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_DECODING_PARAM);
  EXPECT_EQ(decoder->gop_size, decoderDefault);

  testsupport::TempDir dir;
  fixtures::FixtureSpec spec;
  spec.path = dir.File("clip.rm");
  // Clearing the audio codec gives a video-only source, so only the video stream is decoded below.
  spec.audioCodec.clear();
  spec.seconds = 2;
  ASSERT_TRUE(fixtures::MakeFixture(spec));
  for (const char* gop : {"12", "7"}) {
    const std::string output = dir.File(std::string("gop") + gop + ".avi");
    const enginetest::Outcome run =
        enginetest::Convert(spec.path, {{"gop", gop}, {"vcodec", "mpeg4"}}, output);
    ASSERT_TRUE(run.opened) << run.openError;
    ASSERT_TRUE(run.finished) << run.message;
    std::vector<int> keys, expected;
    int index = 0;
    const int64_t frames = fixtures::DecodeFrames(output, "video", [&](const AVFrame* f) {
      if (f->key_frame) keys.push_back(index);
      ++index;
    });
    // Two seconds of source give 50 output pictures, the count the expected key list is built
    // over.
    ASSERT_EQ(frames, 50) << gop;
    // The expected key indices are every multiple of the gop below 50. For "7" they are 0, 7, …,
    // 49, and for "12" they are 0, 12, 24, 36, 48.
    for (int i = 0; i < frames; i += std::stoi(gop)) expected.push_back(i);
    EXPECT_EQ(keys, expected) << "gop " << gop;
  }
}

TEST_F(GenericOptions, VideoThreadCountGivenToTheVideoContextReachesTheEncoder) {
  testsupport::TempDir dir;
  fixtures::FixtureSpec spec;
  spec.path = dir.File("clip.rm");
  spec.audioCodec.clear();
  spec.seconds = 1;
  ASSERT_TRUE(fixtures::MakeFixture(spec));
  // x264 writes the thread count it was opened with into its settings text,
  // which it stores in the stream.
  const struct {
    std::vector<std::pair<std::string, std::string>> Options;
    const char* Logged;
  } cases[] = {
      {{{"vcodec", "libx264"}}, " threads=1 "},
      {{{"vthreads", "2"}, {"vcodec", "libx264"}}, " threads=2 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Logged);
    // Both cases write the same output file, and each run replaces the previous one before its
    // bytes are read.
    const enginetest::Outcome run = enginetest::Convert(spec.path, c.Options, dir.File("t.mp4"));
    ASSERT_TRUE(run.finished) << run.openError << run.message;
    std::ifstream file(dir.File("t.mp4"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    // The first case sets no thread count, and its stream must record threads=1.
    EXPECT_NE(bytes.find(c.Logged), std::string::npos);
  }
}

TEST_F(GenericOptions, RememberedOptionsCopyInOrderWithTheirMask) {
  engine.ParseOption("packetsize", "2324");
  engine.ParseOption("b", "1000");
  engine.ParseOption("b", "2000");
  // "packetsize" is a format option, so it lands in the format option context and not in a codec
  // context.
  EXPECT_EQ(engine.FormatOptionContext->packet_size, 2324u);
  engine::FormatContextPtr muxer(ml::avformat_alloc_context());
  engine.CopyRememberedOptions(muxer.get(), engine.FormatOptionContext.get(),
                               AV_OPT_FLAG_ENCODING_PARAM);
  EXPECT_EQ(muxer->packet_size, 2324u);
  engine::CodecContextPtr video(ml::avcodec_alloc_context3(nullptr));
  // The copy reads the value from the video option context, where the second ParseOption left
  // 2000, so the later of two values wins.
  engine.CopyRememberedOptions(video.get(), Kind(0),
                               AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
  EXPECT_EQ(video->bit_rate, 2000);
  // -b is the video bit rate: the audio encoder keeps its own.
  engine::CodecContextPtr audio(ml::avcodec_alloc_context3(nullptr));
  const int64_t audioRate = audio->bit_rate;
  // Through ParseOption, "b" reaches only the video context, unlike SetGenericOption("b"), which
  // in the bitrate cases set both contexts.
  engine.CopyRememberedOptions(audio.get(), Kind(1),
                               AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
  EXPECT_EQ(audio->bit_rate, audioRate);
  // Once "ab" is remembered, the same copy call does change the audio encoder's rate.
  engine.ParseOption("ab", "24000");
  engine.CopyRememberedOptions(audio.get(), Kind(1),
                               AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
  EXPECT_EQ(audio->bit_rate, 24000);
  // A null destination is accepted and must return without touching anything.
  engine.CopyRememberedOptions(nullptr, Kind(1), 0);
}

TEST_F(GenericOptions, ScalerOptions) {
  EXPECT_TRUE(engine.SetGenericOption("sws_flags", "bilinear"));
  int64_t flags = 0;
  // The scaler option context accepts the name, and the flag reads back as the library's bilinear
  // constant.
  ASSERT_GE(ml::av_opt_get_int(engine.ScalerOptionContext.get(), "sws_flags", 0, &flags), 0);
  EXPECT_EQ(flags, SWS_BILINEAR);
}

TEST_F(GenericOptions, PrivateOptionsAreKeptForTheirCodecOrMuxer) {
  // "muxrate" is kept as text in PrivateOptions and is not added to GenericOptionNames.
  EXPECT_TRUE(engine.SetGenericOption("muxrate", "1411200"));
  EXPECT_EQ(Private("muxrate"), "1411200");
  // The flag name is matched regardless of case and stored under the lowercase private option name
  // "scan_offset" with the value "1".
  engine.ParseOption("flags", "+SCAN_OFFSET");
  EXPECT_EQ(Private("scan_offset"), "1");
  EXPECT_TRUE(engine.GenericOptionNames.empty());
  // A generic name with a bad value is not handed to private classes.
  EXPECT_FALSE(engine.SetGenericOption("flags", "+nosuchflag"));
  EXPECT_EQ(Private("flags"), "");
}

TEST_F(GenericOptions, BitrateWarningBelowOneThousand) {
  struct {
    const char* name;
    const char* value;
    bool warns;
  } cases[] = {{"vb", "64", true}, {"vb", "64000", false}, {"ab", "64", true},
               {"b", "999", true}, {"b", "1000", false},   {"ab", "bad", false}};
  const std::string warning =
      "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s";
  for (auto& c : cases) {
    logs.clear();
    engine.ParseOption(c.name, c.value);
    // A warning counts only as the sole log line, at level 1, with the exact text. An unparsable
    // value such as "bad" logs nothing.
    const bool warned = logs.size() == 1 && logs[0] == std::make_pair(1, warning);
    EXPECT_EQ(warned, c.warns) << c.name << " " << c.value;
    if (!c.warns) {
      EXPECT_TRUE(logs.empty()) << c.name << " " << c.value;
    }
  }
}

TEST_F(GenericOptions, DebugRaisesTheLogLevel) {
  EXPECT_TRUE(engine.SetGenericOption("debug", "1"));
  // A debug value raises both the engine's Verbose and the library's cached log level to 2.
  EXPECT_EQ(engine.Verbose, 2);
  EXPECT_EQ(medialib::CachedLogLevel(), 2);
  // The library log level is process-wide, so it is reset to keep later tests from starting at the
  // raised level.
  medialib::SetLibraryLogLevel(0);
}

}  // namespace
