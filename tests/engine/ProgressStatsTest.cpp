// Progress reports and statistics: when reports start, the values of a run
// with nothing to show yet, the text report line, the summary, the QP
// histogram and the video statistics file.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "EngineRunner.h"
#include "FFmpeg.h"
#include "FixtureMaker.h"
#include "MediaInspect.h"
#include "TestSupport.h"

namespace {

using enginetest::Options;
using enginetest::Outcome;

class ProgressStats : public enginetest::EngineTest {
 protected:
  // A run that reports after every packet.
  Outcome Run(const std::string& input, const Options& options, const std::string& output,
              bool withProgress = true) {
    TCustomFFmpeg e;
    enginetest::Recorder rec;
    Outcome failed;
    if (!enginetest::Open(e, {}, input, options, output, failed.openError)) return failed;
    rec.Attach(e, withProgress);
    e.ProgressInterval = 0;
    e.Start(false);
    Outcome run = rec.Take(e);
    run.opened = true;
    return run;
  }
  std::vector<std::string> LinesStarting(const Outcome& run, const std::string& start) {
    std::vector<std::string> lines;
    for (const auto& l : run.logs)
      if (l.second.rfind(start, 0) == 0) lines.push_back(l.second);
    return lines;
  }
};

TEST_F(ProgressStats, AVideoOutputReportsNothingBeforeItsFirstEncodedFrame) {
  // A second of audio comes before the first picture: every packet of it
  // would give a report if reports did not wait for the video.
  fixtures::FixtureSpec spec;
  spec.videoCodec = "mpeg4";
  spec.audioCodec = "pcm_s16le";
  spec.videoStartSeconds = 1;
  spec.seconds = 2;
  const std::string input = Clip("late-video.mkv", spec);
  Outcome run = Run(input, {{"vcodec", "mpeg4"}, {"acodec", "mp2"}}, dir.File("out.mkv"));
  ASSERT_TRUE(run.opened) << run.openError;
  EXPECT_TRUE(run.finished) << run.message;
  ASSERT_FALSE(run.progress.empty());
  for (const auto& p : run.progress) EXPECT_GE(p.frames, 1);
  // The first picture fills the second before it.
  EXPECT_GE(run.progress.front().frames, 25);
}

TEST_F(ProgressStats, NothingToShowYetGivesZeroTimeAndZeroOverhead) {
  fixtures::FixtureSpec spec;
  spec.videoCodec = "";
  spec.audioCodec = "pcm_s16le";
  spec.seconds = 1;
  const std::string input = Clip("tone.wav", spec);

  // The AAC encoder holds back its first frame: the first report comes
  // before any audio packet has a positive timestamp.
  Outcome run = Run(input, {{"acodec", "aac"}}, dir.File("tone.m4a"));
  ASSERT_TRUE(run.opened) << run.openError;
  EXPECT_TRUE(run.finished) << run.message;
  ASSERT_GE(run.progress.size(), 2u);
  EXPECT_EQ(run.progress.front().current, 0);
  EXPECT_NEAR(run.progress.back().current, 1000, 50);

  // Nothing encoded at all: the summary shows no overhead.
  run = Run(input, {{"acodec", "pcm_s16le"}, {"ss", "5"}}, dir.File("nothing.wav"));
  ASSERT_TRUE(run.opened) << run.openError;
  const std::vector<std::string> summary = LinesStarting(run, "video:");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0], "video:0kB audio:0kB global headers:0kB muxing overhead 0.000000%\r\n");
}

TEST_F(ProgressStats, ReportLineSummaryAndStatisticsFile) {
  fixtures::FixtureSpec spec;
  spec.videoCodec = "mpeg4";
  spec.audioCodec = "";
  spec.seconds = 2;
  const std::string input = Clip("clip.mkv", spec);
  // A picture coded without loss has an infinite PSNR.
  const std::string psnr = "([0-9]+\\.[0-9]{2}|inf)";
  const std::regex report(
      "frame= *[0-9]+ fps= *[0-9]+ q=[0-9]+\\.[0-9] (L?)[0-9A-F]{32}PSNR=Y:" + psnr + " U:" + psnr +
      " V:" + psnr + " \\*:" + psnr + " "
      "size= *[0-9]+kB time=[0-9]+\\.[0-9]{2} bitrate= *[0-9]+\\.[0-9]kbits/s( dup=[0-9]+ drop=[0-9]+)?");
  const std::regex summary(
      "video:[1-9][0-9]*kB audio:0kB global headers:[0-9]+kB muxing overhead -?[0-9]+\\.[0-9]{6}%\r\n");
  const std::regex vstats(
      "frame= +([0-9]+) q= [0-9]+\\.[0-9] PSNR= +" + psnr + " f_size= +[0-9]+ "
      "s_size= +[0-9]+kB time= [0-9]+\\.[0-9]{3} br= +[0-9]+\\.[0-9]kbits/s "
      "avg_br= +[0-9]+\\.[0-9]kbits/s type= [IP]");
  for (const char* verbosity : {"1", "2"}) {
    SCOPED_TRACE(std::string("-v ") + verbosity);
    const std::string stats = dir.File(std::string("vstats-") + verbosity + ".log");
    Outcome run = Run(input,
                      {{"vcodec", "mpeg4"}, {"psnr", ""}, {"qphist", ""}, {"vstats_file", stats},
                       {"v", verbosity}},
                      dir.File("out.avi"), false);
    ASSERT_TRUE(run.opened) << run.openError;
    EXPECT_TRUE(run.finished) << run.message;
    const std::vector<std::string> lines = LinesStarting(run, "frame=");
    ASSERT_GE(lines.size(), 2u);
    for (size_t i = 0; i < lines.size(); ++i) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(lines[i], m, report)) << lines[i];
      EXPECT_EQ(m[1].length() == 1, i + 1 == lines.size()) << lines[i];
      EXPECT_EQ(m[m.size() - 1].matched, std::string(verbosity) == "2") << lines[i];
    }
    const std::vector<std::string> totals = LinesStarting(run, "video:");
    ASSERT_EQ(totals.size(), 1u);
    EXPECT_TRUE(std::regex_match(totals[0], summary)) << totals[0];

    std::ifstream file(stats);
    std::string line;
    int frames = 0;
    while (std::getline(file, line)) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, vstats)) << line;
      EXPECT_EQ(std::stoi(m[1]), ++frames);
    }
    EXPECT_EQ(frames, 50);
  }
}

TEST_F(ProgressStats, StatisticsFileInAMissingFolderEndsTheRun) {
  fixtures::FixtureSpec spec;
  spec.videoCodec = "mpeg4";
  spec.audioCodec = "";
  spec.seconds = 1;
  const std::string input = Clip("clip.mkv", spec);
  const std::string stats = dir.File("missing/vstats.log");
  Outcome run = Run(input, {{"vcodec", "mpeg4"}, {"vstats_file", stats}}, dir.File("out.avi"));
  ASSERT_TRUE(run.opened) << run.openError;
  EXPECT_TRUE(run.exception);
  EXPECT_FALSE(run.finished);
  EXPECT_EQ(run.message, "fopen fail: " + stats);
}

}  // namespace
