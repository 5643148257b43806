/*
 * Tests how an engine creates its output file from an opened input: the streams it makes per
 * format, stream copy, encoder-name checks with their error texts, rate-control overrides, the
 * frame-rate and aspect helpers, failure paths that must leave no file, and how option state
 * reaches the new stream contexts. The fixture makes half-second clips in a temporary folder.
 * Create runs PrepareTask, OpenInputFile, the options and OpenOutputFile in that order, and tests
 * read the result through OutputFiles[0].
 */
#include <gtest/gtest.h>

#include "EngineRunner.h"
#include "FFmpeg.h"
#include "FixtureMaker.h"
#include "StreamParameters.h"
#include "TestSupport.h"

namespace {

class OutputFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fixtures::EnsureLibraries()); }

  std::string Fixture(const std::string& name, const std::string& video, const std::string& audio,
                      int width = 320, int height = 240) {
    fixtures::FixtureSpec spec;
    spec.path = dir.File(name);
    spec.videoCodec = video;
    spec.audioCodec = audio;
    spec.width = width;
    spec.height = height;
    spec.seconds = 0.5;
    std::string error;
    // A failed fixture is recorded as a test failure but does not stop the test, and the path is
    // returned anyway.
    EXPECT_TRUE(fixtures::MakeFixture(spec, &error)) << error;
    return spec.path;
  }

  // Opens `input` in a fresh engine, applies `options`, creates `output`.
  bool Create(TCustomFFmpeg& e, const std::string& input, const enginetest::Options& options,
              const std::string& output) {
    // The options are applied after the input is opened and before the output is, so they shape
    // the output streams that OpenOutputFile creates.
    e.PrepareTask();
    if (!e.OpenInputFile(input)) return false;
    enginetest::Apply(e, options);
    return e.OpenOutputFile(output);
  }

  testsupport::TempDir dir;
};

// Streams are indexed in creation order; in these tests that is video at 0 and audio at 1.
AVCodecContext* StreamCodec(TCustomFFmpeg& e, int stream) {
  return e.OutputFiles[0].Streams[stream].Codec.get();
}

TEST_F(OutputFile, AudioOnlyInputGivesOneAudioStreamInAFormatWithBothDefaults) {
  const std::string input = Fixture("tone.rm", "", "ac3");
  TCustomFFmpeg e;
  ASSERT_TRUE(Create(e, input, {}, dir.File("out.avi"))) << e.LastError;
  AVFormatContext* oc = e.OutputFiles[0].Context.get();
  // The audio-only input gives exactly one stream, even though AVI has a default for both kinds.
  ASSERT_EQ(oc->nb_streams, 1u);
  EXPECT_EQ(StreamCodec(e, 0)->codec_type, AVMEDIA_TYPE_AUDIO);
}

TEST_F(OutputFile, VideoCopyMakesAStreamCopyAndClearsTheFlag) {
  const std::string input = Fixture("clip.rm", "rv20", "ac3");
  TCustomFFmpeg e;
  ASSERT_TRUE(Create(e, input, {{"vcodec", "copy"}}, dir.File("out.mkv"))) << e.LastError;
  EXPECT_TRUE(e.OutputFiles[0].Streams[0].StreamCopy);
  EXPECT_FALSE(e.OutputFiles[0].Streams[1].StreamCopy);
  // Creating the copy stream resets VideoStreamCopy to 0, so the flag does not carry over to a
  // later output.
  EXPECT_EQ(e.VideoStreamCopy, 0);
}

TEST_F(OutputFile, EncoderNamesAreCheckedAtCreation) {
  const std::string input = Fixture("clip.rm", "rv20", "ac3");
  struct Case {
    enginetest::Options options;
    std::string error;
  } cases[] = {
      {{{"vcodec", "no-such-encoder"}}, "new_video_stream fail: Unknown encoder 'no-such-encoder'"},
      {{{"vcodec", "mp2"}}, "new_video_stream fail: Invalid encoder type 'mp2'"},
      {{{"acodec", "mpeg4"}}, "new_audio_stream fail: Invalid encoder type 'mpeg4'"},
      {{{"rc_override", "0,100"}}, "new_video_stream fail: error parsing rc_override"},
  };
  for (const Case& c : cases) {
    TCustomFFmpeg e;
    // Each rejected option must leave no output counted and no file on disk, not even a partial
    // one.
    EXPECT_FALSE(Create(e, input, c.options, dir.File("out.avi")));
    EXPECT_EQ(e.LastError, c.error);
    EXPECT_EQ(e.NbOutputFiles, 0);
    EXPECT_FALSE(testsupport::FileExists(dir.File("out.avi")));
  }
}

TEST_F(OutputFile, RateControlOverrideGroups) {
  const std::string input = Fixture("clip.rm", "rv20", "");
  TCustomFFmpeg e;
  // Groups are separated by '/', and each holds start, end and q. A negative q is read as a
  // quality factor: -20 gives 0.2 with qscale 0. A positive q gives qscale 4 with quality factor
  // 1.0.
  ASSERT_TRUE(Create(e, input, {{"rc_override", "0,100,-20/200,300,4"}}, dir.File("out.avi")))
      << e.LastError;
  AVCodecContext* codec = StreamCodec(e, 0);
  ASSERT_EQ(codec->rc_override_count, 2);
  EXPECT_EQ(codec->rc_override[0].start_frame, 0);
  EXPECT_EQ(codec->rc_override[0].end_frame, 100);
  EXPECT_EQ(codec->rc_override[0].qscale, 0);
  EXPECT_FLOAT_EQ(codec->rc_override[0].quality_factor, 0.2f);
  EXPECT_EQ(codec->rc_override[1].start_frame, 200);
  EXPECT_EQ(codec->rc_override[1].end_frame, 300);
  EXPECT_EQ(codec->rc_override[1].qscale, 4);
  EXPECT_FLOAT_EQ(codec->rc_override[1].quality_factor, 1.0f);
}

TEST(StreamParameters, NearestListedFrameRate) {
  // The list ends with {0, 0}.
  const AVRational list[] = {{24000, 1001}, {25, 1}, {30000, 1001}, {0, 0}};
  struct Case {
    AVRational wanted, chosen;
  } cases[] = {
      {{30000, 1001}, {30000, 1001}}, {{26, 1}, {25, 1}}, {{24, 1}, {24000, 1001}},
      {{60, 1}, {30000, 1001}},       {{1, 1}, {24000, 1001}},
  };
  ASSERT_TRUE(fixtures::EnsureLibraries());
  for (const Case& c : cases) {
    const AVRational r = engine::NearestSupportedRate(list, c.wanted);
    EXPECT_EQ(r.num, c.chosen.num) << c.wanted.num << "/" << c.wanted.den;
    EXPECT_EQ(r.den, c.chosen.den);
  }
}

TEST(StreamParameters, SampleAspectFromTheFrameAspect) {
  ASSERT_TRUE(fixtures::EnsureLibraries());
  struct Case {
    float aspect;
    int width, height;
    AVRational sar;
  } cases[] = {
      {4.0f / 3, 352, 288, {12, 11}},
      {4.0f / 3, 640, 480, {1, 1}},
      {16.0f / 9, 720, 576, {64, 45}},
      {0, 320, 240, {0, 1}},
  };
  for (const Case& c : cases) {
    const AVRational sar = engine::SampleAspect(c.aspect, c.width, c.height);
    EXPECT_EQ(sar.num, c.sar.num) << c.width << "x" << c.height;
    EXPECT_EQ(sar.den, c.sar.den);
  }
}

// MPEG-1's list ends with rates (15, 12, 10, 5 fps) that its encoder opens
// only with "-strict unofficial"; below that the nearest standard rate is used.
TEST_F(OutputFile, EncoderRateListDecidesTheTimeBase) {
  const std::string input = Fixture("clip.rm", "rv20", "");
  const struct {
    const char* rate;
    const char* strict;
    AVRational timeBase;
  } cases[] = {{"30000/1001", "", {1001, 30000}},
               {"26", "", {1, 25}},
               {"15", "", {1001, 24000}},
               {"12", "", {1001, 24000}},
               {"15", "unofficial", {1, 15}}};
  for (const auto& c : cases) {
    TCustomFFmpeg e;
    enginetest::Options options{{"vcodec", "mpeg1video"}, {"r", c.rate}};
    // The strict option is added only when the case names a level.
    if (*c.strict) options.emplace_back("strict", c.strict);
    ASSERT_TRUE(Create(e, input, options, dir.File("out.mpg"))) << e.LastError;
    const AVRational tb = StreamCodec(e, 0)->time_base;
    EXPECT_EQ(tb.num, c.timeBase.num) << c.rate << " " << c.strict;
    EXPECT_EQ(tb.den, c.timeBase.den) << c.rate << " " << c.strict;
  }
}

// Of this library generation's muxers only the WebM chunk writer still needs a
// number in its file names.
TEST_F(OutputFile, NumberedFormatWithoutANumberLeavesNoOutput) {
  const std::string input = Fixture("clip.rm", "rv20", "");
  TCustomFFmpeg e;
  e.PrepareTask();
  ASSERT_TRUE(e.OpenInputFile(input));
  // The format is forced through the option state before the output is opened.
  e.ParseOption("f", "webm_chunk");
  const std::string name = dir.File("chunk.webm");
  EXPECT_FALSE(e.OpenOutputFile(name));
  // rfind with start 0 checks only that the error begins with this text.
  EXPECT_EQ(e.LastError.rfind(name + ": Incorrect image filename syntax.", 0), 0u) << e.LastError;
  EXPECT_EQ(e.NbOutputFiles, 0);
  // A failed opening also clears the forced format, so the next output does not inherit it.
  EXPECT_EQ(e.FileOFormat, nullptr);
  EXPECT_FALSE(testsupport::FileExists(name));
}

TEST_F(OutputFile, ExistingFileIsKeptUntilTheRunReplacesIt) {
  const std::string input = Fixture("clip.rm", "rv20", "ac3");
  const std::string output = dir.File("old.avi");
  ASSERT_TRUE(fixtures::WriteTextFile(output, std::string(5000, 'x')));
  TCustomFFmpeg e;
  ASSERT_TRUE(Create(e, input, {}, output)) << e.LastError;
  EXPECT_EQ(testsupport::FileSize(output), 5000) << "the new file is written under a part file";
  // The part file exists from the opening on, but nothing is written to it before the run.
  EXPECT_EQ(testsupport::FileSize(e.OutputFiles[0].PartName), 0);
}

TEST_F(OutputFile, UnknownExtensionHasNoFormat) {
  const std::string input = Fixture("clip.rm", "rv20", "");
  TCustomFFmpeg e;
  EXPECT_FALSE(Create(e, input, {}, dir.File("out.nosuchformat")));
  EXPECT_EQ(e.LastError,
            "Unable to find a suitable output format for '" + dir.File("out.nosuchformat") + "'");
}

TEST_F(OutputFile, UnwritableFolderCannotBeOpened) {
  const std::string input = Fixture("clip.rm", "rv20", "");
  TCustomFFmpeg e;
  const std::string output = dir.File("no/such/folder/out.avi");
  EXPECT_FALSE(Create(e, input, {}, output));
  EXPECT_EQ(e.LastError, "Could not open '" + output + "'");
  EXPECT_EQ(e.NbOutputFiles, 0);
}

TEST_F(OutputFile, StreamsTakeSizeRateAndPadsFromTheOptionState) {
  const std::string input = Fixture("clip.rm", "rv20", "ac3", 352, 288);
  TCustomFFmpeg e;
  ASSERT_TRUE(Create(e, input,
                     {{"vcodec", "mpeg4"}, {"s", "320x240"}, {"padtop", "16"}, {"padbottom", "16"},
                      {"aspect", "4:3"}, {"ar", "22050"}, {"ac", "1"}, {"alang", "eng"}},
                     dir.File("out.mkv")))
      << e.LastError;
  AVCodecContext* video = StreamCodec(e, 0);
  EXPECT_EQ(video->width, 320);
  // Padding adds to the scaled height: 240 plus 16 on top and 16 below gives 272.
  EXPECT_EQ(video->height, 272);
  AVCodecContext* audio = StreamCodec(e, 1);
  EXPECT_EQ(audio->sample_rate, 22050);
  EXPECT_EQ(audio->ch_layout.nb_channels, 1);
  AVDictionaryEntry* lang =
      ml::av_dict_get(e.OutputFiles[0].Context->streams[1]->metadata, "language", nullptr, 0);
  ASSERT_NE(lang, nullptr);
  EXPECT_STREQ(lang->value, "eng");
  // The language is written into the audio stream's metadata and then cleared, so it applies only
  // to that stream.
  EXPECT_EQ(e.AudioLanguage, "");
}

}  // namespace
