/*
 * Checks how the engine opens an input file. It tests the error text for each open failure code,
 * and it tests that the input options are cleared again even when opening fails. It also tests
 * what a successful open copies into the engine's option state: size, rate, pixel format, aspect,
 * duration, start seek and timestamp offset. Each test gets its own prepared engine and temporary
 * folder, with generated clips or a stored sample checked with REQUIRE_MEDIA first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EngineRunner.h"
#include "FFmpeg.h"
#include "FixtureMaker.h"
#include "OpenError.h"
#include "TestSupport.h"

namespace {

// The stored sample; the size, rates and duration checked below match its name.
const char kSample[] = "rv40-cook-576x324-2m19s.rmvb";

class InputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixtures::EnsureLibraries());
    engine.PrepareTask();
  }
  // After OpenInputFile these input options are back to empty, null or zero, whether or not the
  // open succeeded.
  void ExpectConsumed() {
    EXPECT_EQ(engine.VideoCodecName, "");
    EXPECT_EQ(engine.AudioCodecName, "");
    EXPECT_EQ(engine.FileIFormat, nullptr);
    EXPECT_EQ(engine.FileOFormat, nullptr);
    EXPECT_EQ(engine.VideoChannel, 0);
    EXPECT_EQ(engine.RateEmu, 0);
  }
  TCustomFFmpeg engine;
  testsupport::TempDir dir;
};

// Each code gives a fixed text after the file name. EACCES and an unlisted code such as -12345
// both fall back to the generic opening error, and EDOM gives help on image file name patterns.
TEST(OpenErrorText, CoversTheTableAndFallsBack) {
  struct Case {
    int code;
    std::string text;
  } cases[] = {
      {AVERROR(EINVAL), "f.rm: Error while parsing header"},
      {AVERROR_INVALIDDATA, "f.rm: Unknown format"},
      {AVERROR(EIO),
       "f.rm: I/O error occurred\r\nUsually that means that input file is truncated and/or "
       "corrupted."},
      {AVERROR(ENOMEM), "f.rm: memory allocation error occurred"},
      {AVERROR(ENOENT), "f.rm: no such file or directory"},
      {AVERROR(EACCES), "f.rm: Error while opening file"},
      {-12345, "f.rm: Error while opening file"},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::OpenErrorText("f.rm", c.code), c.text);
  const std::string image = engine::OpenErrorText("img.jpg", AVERROR(EDOM));
  EXPECT_EQ(image.rfind("img.jpg: Incorrect image filename syntax.\r\nUse '%d' to specify", 0), 0u)
      << image;
  EXPECT_NE(image.find("use 'img%03d.jpg'."), std::string::npos);
}

TEST_F(InputFile, MissingFileFailsAndStillConsumesTheInputOptions) {
  engine.ParseOption("f", "rm");
  engine.ParseOption("vcodec", "rv40");
  engine.ParseOption("vc", "3");
  engine.ParseOption("re", "");
  const std::string name = dir.File("missing.rm");
  EXPECT_FALSE(engine.OpenInputFile(name));
  EXPECT_EQ(engine.LastError, name + ": no such file or directory");
  EXPECT_EQ(engine.NbInputFiles, 0);
  // f, vcodec, vc and re were all consumed even though nothing opened.
  ExpectConsumed();
}

TEST_F(InputFile, TextFileIsAnUnknownFormat) {
  const std::string name = dir.File("notes.rm");
  ASSERT_TRUE(fixtures::WriteTextFile(name, "these are not the frames you are looking for\n"));
  EXPECT_FALSE(engine.OpenInputFile(name));
  EXPECT_EQ(engine.LastError, name + ": Unknown format");
}

TEST_F(InputFile, UnknownForcedDecoderOpensNothing) {
  REQUIRE_MEDIA(kSample);
  engine.ParseOption("vcodec", "no-such-codec");
  EXPECT_FALSE(engine.OpenInputFile(testsupport::MediaPath(kSample)));
  // A failed decoder lookup names the codec only, not the file.
  EXPECT_EQ(engine.LastError, "Unknown decoder 'no-such-codec'");
  EXPECT_EQ(engine.NbInputFiles, 0);
  ExpectConsumed();
}

TEST_F(InputFile, EncoderNameIsTheWrongKindForAnAudioDecoder) {
  REQUIRE_MEDIA(kSample);
  // h264 is a video codec, so asking for it as the audio decoder gives the type error.
  engine.ParseOption("acodec", "h264");
  EXPECT_FALSE(engine.OpenInputFile(testsupport::MediaPath(kSample)));
  EXPECT_EQ(engine.LastError, "Invalid decoder type 'h264'");
}

TEST_F(InputFile, RealSampleCarriesItsPropertiesIntoTheOptionState) {
  REQUIRE_MEDIA(kSample);
  ASSERT_TRUE(engine.OpenInputFile(testsupport::MediaPath(kSample))) << engine.LastError;
  EXPECT_EQ(engine.NbInputFiles, 1);
  EXPECT_EQ(engine.FrameWidth, 576);
  EXPECT_EQ(engine.FrameHeight, 324);
  EXPECT_EQ(engine.FrameRate.num, 30);
  EXPECT_EQ(engine.FrameRate.den, 1);
  EXPECT_EQ(engine.AudioSampleRate, 11025);
  EXPECT_EQ(engine.AudioChannels, 2);
  EXPECT_EQ(engine.FramePixFmt, AV_PIX_FMT_YUV420P);
  EXPECT_NEAR(engine.FrameAspectRatio, 576.0 / 324.0, 1e-4);
  // The 2 min 19 s sample: a duration between 138 and 139.5 seconds, counted in milliseconds.
  EXPECT_GE(engine.TotalDurationMs, 138000);
  EXPECT_LE(engine.TotalDurationMs, 139500);
  // Without -ss or -itsoffset, the offset is just the negated start_time, so timestamps count from
  // zero.
  EXPECT_EQ(engine.InputFilesTsOffset[0], -engine.InputFiles[0].Context->start_time);
}

// A decoder that has not seen a picture yet may report no pixel format;
// RealMedia variable-bit-rate files are then assumed to be YUV 4:2:0 so that
// scaling can be set up before the first picture. (RealVideo 4's decoder
// always names its format, so an H.264 stream cut short after its header
// shows the rule.)
TEST_F(InputFile, RmvbWithoutAKnownPixelFormatIsAssumedYuv420) {
  fixtures::FixtureSpec spec;
  spec.path = dir.File("whole.mkv");
  spec.videoCodec = "libx264";
  spec.audioCodec = "";
  spec.seconds = 1;
  ASSERT_TRUE(fixtures::MakeFixture(spec));
  const std::string rmvb = dir.File("clip.RMVB"), rm = dir.File("clip.rm");
  ASSERT_TRUE(fixtures::TruncatedCopy(spec.path, rmvb, 0.02));
  ASSERT_TRUE(fixtures::TruncatedCopy(spec.path, rm, 0.02));
  for (const std::string& name : {rmvb, rm}) {
    TCustomFFmpeg e;
    e.PrepareTask();
    e.ParseOption("v", "-1");  // a probe that could not decode anything is not fatal then
    ASSERT_TRUE(e.OpenInputFile(name)) << e.LastError;
    EXPECT_EQ(e.FrameWidth, 320);
    // The upper-case .RMVB extension still gets the assumed YUV 4:2:0, while .rm keeps
    // AV_PIX_FMT_NONE.
    EXPECT_EQ(e.FramePixFmt, name == rmvb ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_NONE) << name;
  }
  // Puts the library log level back to 1 after -v -1 lowered it; this fixture has no TearDown that
  // restores it.
  medialib::SetLibraryLogLevel(1);
}

// RealVideo 2 carries no sample aspect, so the input really reports 0/1; the
// frame aspect then comes from the picture's shape.
TEST_F(InputFile, UnsetSampleAspectGivesTheFrameShape) {
  fixtures::FixtureSpec spec;
  spec.path = dir.File("vga.rm");
  spec.width = 640;
  spec.height = 480;
  spec.audioCodec = "";
  spec.seconds = 0.5;
  ASSERT_TRUE(fixtures::MakeFixture(spec));
  ASSERT_TRUE(engine.OpenInputFile(spec.path)) << engine.LastError;
  const AVStream* st = engine.InputFiles[0].Context->streams[0];
  ASSERT_EQ(st->codecpar->codec_id, AV_CODEC_ID_RV20);
  ASSERT_EQ(st->codecpar->width, 640);
  ASSERT_EQ(st->codecpar->height, 480);
  ASSERT_EQ(st->codecpar->sample_aspect_ratio.num, 0);
  ASSERT_EQ(st->codecpar->sample_aspect_ratio.den, 1);
  ASSERT_EQ(engine.InputFiles[0].Codecs[0]->sample_aspect_ratio.num, 0);
  // 640 / 480 = 1.333, taken from the picture because the sample aspect is 0.
  EXPECT_FLOAT_EQ(engine.FrameAspectRatio, 640.0f / 480.0f);
}

TEST_F(InputFile, StartTimeSeeksPastTheFileStartAndShiftsTheOffset) {
  fixtures::FixtureSpec spec;
  spec.path = dir.File("late.mkv");
  spec.videoCodec = "";
  spec.audioCodec = "mp2";
  spec.audioStartSeconds = 1.2;
  spec.seconds = 2;
  ASSERT_TRUE(fixtures::MakeFixture(spec));
  engine.ParseOption("ss", "30");
  ASSERT_TRUE(engine.OpenInputFile(spec.path)) << engine.LastError;
  const int64_t start = engine.InputFiles[0].Context->start_time;
  // Audio starting at 1.2 s gives a start_time near 1 200 000 microseconds, within 20 ms.
  EXPECT_NEAR(start, 1200000, 20000);
  // The start time is consumed once the seek is done.
  EXPECT_EQ(engine.StartTime, 0);
  // The offset is minus the 30 s seek plus start_time. For a start of 1 200 000 that gives -31 200
  // 000.
  EXPECT_EQ(engine.InputFilesTsOffset[0], -(30000000 + start));
}

TEST_F(InputFile, CopiedTimestampsKeepTheGivenOffset) {
  fixtures::FixtureSpec spec;
  spec.path = dir.File("short.rm");
  spec.seconds = 0.5;
  ASSERT_TRUE(fixtures::MakeFixture(spec));
  engine.ParseOption("copyts", "");
  engine.ParseOption("itsoffset", "2");
  ASSERT_TRUE(engine.OpenInputFile(spec.path)) << engine.LastError;
  // With copyts nothing is subtracted, so the offset is just itsoffset: 2 s = 2 000 000
  // microseconds.
  EXPECT_EQ(engine.InputFilesTsOffset[0], 2000000);
}

TEST_F(InputFile, DisabledKindsAreDiscarded) {
  fixtures::FixtureSpec spec;
  spec.path = dir.File("both.rm");
  spec.seconds = 0.5;
  ASSERT_TRUE(fixtures::MakeFixture(spec));
  engine.ParseOption("vn", "");
  ASSERT_TRUE(engine.OpenInputFile(spec.path)) << engine.LastError;
  AVFormatContext* ic = engine.InputFiles[0].Context.get();
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    const bool video = ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    // -vn marks every video stream AVDISCARD_ALL; the other streams keep the default.
    EXPECT_EQ(ic->streams[i]->discard, video ? AVDISCARD_ALL : AVDISCARD_DEFAULT);
  }
}

}  // namespace
