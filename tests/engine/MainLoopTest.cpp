// Edges of the packet loop: -shortest with inputs of different lengths, a
// timestamp jump repaired (or kept with -copyts), and stream copy starting at
// the first key frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "EngineRunner.h"
#include "FFmpeg.h"
#include "FixtureMaker.h"
#include "MediaInspect.h"
#include "TestSupport.h"

namespace {

using enginetest::Options;
using enginetest::Outcome;

class MainLoop : public enginetest::EngineTest {
 protected:
  // Every clip in these tests is 160x120, whatever the spec says.
  std::string Make(const std::string& name, fixtures::FixtureSpec spec) {
    spec.width = 160;
    spec.height = 120;
    return Clip(name, spec);
  }
};

// An empty codec name is used here for a clip without that kind of stream, as in the audio-only
// sound clip.
fixtures::FixtureSpec Spec(const char* video, const char* audio, double seconds) {
  fixtures::FixtureSpec spec;
  spec.videoCodec = video;
  spec.audioCodec = audio;
  spec.seconds = seconds;
  return spec;
}

TEST_F(MainLoop, ShortestEndsAtTheFirstInputToEnd) {
  const std::string pictures = Make("pictures.mkv", Spec("mpeg4", "", 3));
  const std::string sound = Make("sound.wav", Spec("", "pcm_s16le", 1));
  struct Case {
    bool shortest;
    double videoEnd;
  } cases[] = {{false, 3.0}, {true, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shortest ? "-shortest" : "without -shortest");
    const std::string output = dir.File("joined.mkv");
    TCustomFFmpeg e;
    enginetest::Recorder rec;
    e.PrepareTask();
    // Two inputs with no options before them; every option that follows applies to the output.
    ASSERT_TRUE(e.OpenInputFile(pictures)) << e.LastError;
    ASSERT_TRUE(e.OpenInputFile(sound)) << e.LastError;
    enginetest::Apply(e, {{"vcodec", "mpeg4"}, {"acodec", "mp2"}});
    if (c.shortest) e.ParseOption("shortest", "");
    ASSERT_TRUE(e.OpenOutputFile(output)) << e.LastError;
    rec.Attach(e);
    e.Start(false);
    Outcome run = rec.Take(e);
    EXPECT_TRUE(run.finished) << run.message;
    const fixtures::MediaFacts out = fixtures::Inspect(output);
    ASSERT_TRUE(out.ok) << out.error;
    ASSERT_TRUE(out.First("video") && out.First("audio"));
    EXPECT_NEAR(out.First("audio")->endTime, 1.0, 0.1);
    // The audio always ends near 1 s. The video ends near 3 s, or near 1 s with -shortest.
    EXPECT_NEAR(out.First("video")->endTime, c.videoEnd, 0.2);
  }
}

TEST_F(MainLoop, TimestampJumpIsRepairedUnlessTimestampsAreCopied) {
  // Both streams jump 20 s ahead after 1.5 s, more than the default
  // threshold of 10 s.
  fixtures::FixtureSpec spec = Spec("mpeg4", "pcm_s16le", 3);
  spec.jumpAtSeconds = 1.5;
  spec.jumpSeconds = 20;
  const std::string input = Make("jump.mkv", spec);
  // Captures the jump size and the new offset; the offset must be the jump negated.
  const std::regex repair("timestamp discontinuity ([0-9]+), new offset= (-[0-9]+)");
  struct Case {
    bool copyts;
    double end;  // of both output streams
  } cases[] = {{false, 3.0}, {true, 23.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copyts ? "-copyts" : "repaired");
    // The repair lines are looked for in the log recorded with -v 3.
    Options options = {{"vcodec", "mpeg4"}, {"acodec", "pcm_s16le"}, {"v", "3"}};
    if (c.copyts) options.push_back({"copyts", ""});
    const std::string output = dir.File("out.mkv");
    Outcome run = enginetest::Convert(input, options, output);
    ASSERT_TRUE(run.opened) << run.openError;
    EXPECT_TRUE(run.finished) << run.message;
    int repairs = 0;
    for (const auto& l : run.logs) {
      std::smatch m;
      if (!std::regex_match(l.second, m, repair)) continue;
      ++repairs;
      EXPECT_EQ(l.first, 1);
      // A 20 s jump is 20e6 microseconds, allowed to be off by 50 ms.
      EXPECT_NEAR(std::atof(m[1].str().c_str()), 20e6, 50e3) << l.second;
      EXPECT_EQ(m[2].str(), "-" + m[1].str()) << l.second;
    }
    // Without copyts there is one repair and the output ends at 3 s. With copyts the gap stays, so
    // it ends at 3 + 20 = 23 s.
    EXPECT_EQ(repairs, c.copyts ? 0 : 1);
    const fixtures::MediaFacts out = fixtures::Inspect(output);
    ASSERT_TRUE(out.ok) << out.error;
    ASSERT_TRUE(out.First("video") && out.First("audio"));
    EXPECT_NEAR(out.First("video")->endTime, c.end, 0.1);
    EXPECT_NEAR(out.First("audio")->endTime, c.end, 0.1);
  }
}

TEST_F(MainLoop, StreamCopyStartsAtTheFirstKeyFrame) {
  // Twelve pictures to a group; the first five packets are left out, so the
  // file starts with seven pictures that need a missing one.
  fixtures::FixtureSpec spec = Spec("mpeg4", "", 2);
  spec.skipVideoPackets = 5;
  const std::string input = Make("cut.mkv", spec);
  const fixtures::MediaFacts in = fixtures::Inspect(input);
  ASSERT_TRUE(in.ok) << in.error;
  ASSERT_FALSE(in.First("video")->startsWithKey);
  const std::string output = dir.File("copy.mkv");
  Outcome run = enginetest::Convert(input, {{"vcodec", "copy"}}, output);
  ASSERT_TRUE(run.opened) << run.openError;
  EXPECT_TRUE(run.finished) << run.message;
  const fixtures::MediaFacts out = fixtures::Inspect(output);
  ASSERT_TRUE(out.ok) << out.error;
  ASSERT_NE(out.First("video"), nullptr);
  EXPECT_TRUE(out.First("video")->startsWithKey);
  // The 12 - 5 = 7 pictures before the first key frame are dropped, and every key packet is kept.
  EXPECT_EQ(out.First("video")->packets, in.First("video")->packets - 7);
  EXPECT_EQ(out.First("video")->keyPackets, in.First("video")->keyPackets);
  // Times stay where they were, counted from the file's start.
  EXPECT_NEAR(out.First("video")->firstTime, 7 / 25.0, 0.002);
  // The end time shifts by the input's first time, so it is counted from the input file's start.
  EXPECT_NEAR(out.First("video")->endTime, in.First("video")->endTime - in.First("video")->firstTime,
              0.002);
}

}  // namespace
