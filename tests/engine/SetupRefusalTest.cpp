// Transcode setups that cannot run: each ends the run with its own message,
// leaves no codec open and no output file behind.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "EngineRunner.h"
#include "FFmpeg.h"
#include "FixtureMaker.h"
#include "TestSupport.h"

namespace {

using enginetest::Options;
using enginetest::Outcome;

// The one message shared by the four muxer refusals; what tells them apart is the separate line
// each logs first, checked through refusalLine.
const char kHeaderRefused[] = "Could not write header for output file #0 (incorrect codec parameters ?)";

class SetupRefusal : public enginetest::EngineTest {
 protected:
  // A one-second clip with AC-3 audio and the given video codec, made in the test's folder by
  // EngineTest::Clip.
  std::string Clip(const std::string& name, const std::string& videoCodec) {
    fixtures::FixtureSpec spec;
    spec.videoCodec = videoCodec;
    spec.audioCodec = "ac3";
    spec.seconds = 1;
    return EngineTest::Clip(name, spec);
  }
};

TEST_F(SetupRefusal, EachEndsTheRunWithItsMessageAndNoCodecOpen) {
  // Only the rv40 and cook rows read this sample; the other rows use the clips made below.
  REQUIRE_MEDIA("rv40-cook-576x324-2m19s.rmvb");
  const std::string sample = testsupport::MediaPath("rv40-cook-576x324-2m19s.rmvb");
  const std::string clip = Clip("clip.mkv", "mpeg4");
  const std::string audioOnly = Clip("audio.mkv", "");
  const std::string log = dir.File("nolog");
  const std::string missingFolder = dir.File("missing/log");
  // Each row opens one input and one output, so an index of 1 names a file that does not exist:
  // "1:0" fails on the output side and "0:1" on the input side. The pass rows point the log at a
  // missing folder (pass 1 cannot create it) or at a file never written (pass 2 cannot open it);
  // the run appends "-0.log" to the given prefix.
  struct Case {
    std::string input;
    Options after;      // before the output is created
    // Lets a row add a stream after the output exists. Here newvideo adds stream #0.1 to the
    // audio-only clip, which has no picture to feed it.
    Options appended;   // applied to the created output
    std::string message;
    std::string refusalLine = "";  // logged before the message, when the run says why
    // The extension picks the muxer, so the .rm and .ra rows both reach the rm muxer.
    const char* output = "refused.avi";
  } cases[] = {
      {clip, {{"vn", ""}, {"an", ""}}, {}, "Output file does not contain any stream"},
      {audioOnly, {{"acodec", "mp2"}}, {{"newvideo", ""}},
       "Could not find input stream matching output stream #0.1"},
      {clip, {{"vcodec", "mpeg4"}, {"an", ""}, {"pass", "1"}, {"passlogfile", missingFolder}}, {},
       "creat file fail: " + missingFolder + "-0.log"},
      {clip, {{"vcodec", "mpeg4"}, {"an", ""}, {"pass", "2"}, {"passlogfile", log}}, {},
       "creat open fail: " + log + "-0.log"},
      {clip, {{"vcodec", "mpeg4"}, {"acodec", "mp2"}, {"map_meta_data", "1:0"}}, {},
       "Invalid output file index 1 map_meta_data(1,0)"},
      {clip, {{"vcodec", "mpeg4"}, {"acodec", "mp2"}, {"map_meta_data", "0:1"}}, {},
       "Invalid input file index 1 map_meta_data(0,1)"},
      // MPEG audio layer 2 has no 12345 Hz.
      {clip, {{"vcodec", "mpeg4"}, {"acodec", "mp2"}, {"ar", "12345"}}, {},
       "Error while opening codec for output stream #0.1 - maybe incorrect parameters such as "
       "bit_rate, rate, width or height"},
      // The RealMedia muxer labels any picture stream RealVideo 2.0 and has no
      // usable header for cook: such files would open nowhere.
      {sample, {{"vcodec", "copy"}, {"an", ""}, {"t", "1"}}, {}, kHeaderRefused,
       "The rm muxer cannot write rv40 streams (output stream #0)", "refused.rm"},
      {sample, {{"vn", ""}, {"acodec", "copy"}, {"t", "1"}}, {}, kHeaderRefused,
       "The rm muxer cannot write cook streams (output stream #0)", "refused.rm"},
      {clip, {{"vcodec", "mpeg4"}, {"acodec", "ac3"}}, {}, kHeaderRefused,
       "The rm muxer cannot write mpeg4 streams (output stream #0)", "refused.rm"},
      {clip, {{"vcodec", "rv20"}, {"acodec", "mp2"}}, {}, kHeaderRefused,
       "The rm muxer cannot write mp2 streams (output stream #1)", "refused.ra"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string output = dir.File(c.output);
    TCustomFFmpeg e;
    enginetest::Recorder rec;
    std::string error;
    ASSERT_TRUE(enginetest::Open(e, {}, c.input, c.after, output, error)) << error;
    enginetest::Apply(e, c.appended);
    rec.Attach(e);
    bool codecsClosed = false;
    // Installed after Attach so that Attach does not replace it. The recorder's handler still
    // runs, after the encoder and decoder lists are checked at the moment of termination.
    auto record = e.TerminateHandler;
    e.TerminateHandler = [&](TCustomFFmpeg* sender) {
      codecsClosed = sender->OpenEncoderList.empty() && sender->OpenDecoderList.empty();
      record(sender);
    };
    e.Start(false);
    Outcome run = rec.Take(e);
    EXPECT_TRUE(run.exception);
    EXPECT_FALSE(run.finished);
    EXPECT_EQ(run.message, c.message);
    if (!c.refusalLine.empty()) {
      EXPECT_TRUE(run.Logged(c.refusalLine)) << "no line says why: " << c.refusalLine;
    }
    EXPECT_EQ(run.terminations, 1);
    EXPECT_TRUE(codecsClosed);
    // A refused run must also undo the file that OpenOutputFile created.
    EXPECT_FALSE(testsupport::FileExists(output)) << "an output that got no byte is removed";
  }
}

}  // namespace
