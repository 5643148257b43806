// reelshift-cli and tags as people wrote them: probe shows the tags of clips
// written in seven charsets as their UTF-8 text, --tag-encoding decides for a
// text too short to tell, and a folder of RealAudio files converts under -r
// with its Latin-1 tags carried into the outputs.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliRun.h"
#include "FixtureMaker.h"
#include "TagFixture.h"
#include "TestSupport.h"

namespace {

using clitest::Contains;
using clitest::RunCli;
using clitest::Show;
using clitest::TCliRun;

// A RealAudio file (AC-3 only) whose tags are the case's, in its charset.
std::string MakeRealAudio(const std::string& path, const fixtures::TagCase& tagCase) {
  // EncodedTags gives the case's four texts as bytes in the case's charset.
  const fixtures::TagTexts bytes = fixtures::EncodedTags(tagCase);
  fixtures::FixtureSpec spec;
  spec.path = path;
  spec.format = "rm";
  spec.videoCodec = "";
  spec.seconds = 0.5;
  spec.tags = {{"title", bytes.Title},
               {"author", bytes.Author},
               {"copyright", bytes.Copyright},
               {"comment", bytes.Comment}};
  std::string error;
  EXPECT_TRUE(fixtures::MakeFixture(spec, &error)) << error;
  return path;
}

TEST(TagsCli, ProbeShowsTheTagsOfEveryCharsetAsWritten) {
  testsupport::TempDir dir;
  std::vector<std::string> arguments = {"probe"};
  for (const fixtures::TagCase& c : fixtures::TagCases()) {
    // Each clip is named after its charset, so its "File:" block can be found in the probe output.
    arguments.push_back(dir.File(std::string(c.Charset) + ".rm"));
    std::string error;
    ASSERT_TRUE(fixtures::MakeTaggedClip(arguments.back(), c, &error)) << error;
  }
  const TCliRun run = RunCli(arguments);
  ASSERT_EQ(run.Status, 0) << Show(run);
  for (const fixtures::TagCase& c : fixtures::TagCases()) {
    const std::string block = "File: " + dir.File(std::string(c.Charset) + ".rm") + "\n";
    const size_t at = run.Out.find(block);
    ASSERT_NE(at, std::string::npos) << run.Out;
    // A block ends at the first blank line. The cut drops the newline after the block's last line.
    const std::string lines = run.Out.substr(at, run.Out.find("\n\n", at) - at);
    EXPECT_TRUE(Contains(lines, "\nTitle: " + c.Text.Title + "\n")) << c.Charset << "\n" << lines;
    EXPECT_TRUE(Contains(lines, "\nAuthor: " + c.Text.Author + "\n")) << c.Charset;
    EXPECT_TRUE(Contains(lines, "\nCopyright: " + c.Text.Copyright + "\n")) << c.Charset;
    EXPECT_TRUE(Contains(lines + "\n", "\nComment: " + c.Text.Comment + "\n")) << c.Charset;
  }
}

TEST(TagsCli, AChosenTagEncodingDecidesAndAnUnknownOneIsRefused) {
  testsupport::TempDir dir;
  const std::string clip = dir.File("short.rm");
  std::string error;
  // The two-character title is too short for detection to settle on a charset, so --tag-encoding
  // must decide it.
  ASSERT_TRUE(fixtures::MakeShortTaggedClip(
      clip, {{"title", fixtures::InCharset("서울", "EUC-KR")}}, &error))
      << error;
  const TCliRun probe = RunCli({"probe", "--tag-encoding", "EUC-KR", clip});
  ASSERT_EQ(probe.Status, 0) << Show(probe);
  EXPECT_TRUE(Contains(probe.Out, "\nTitle: 서울\n")) << probe.Out;

  // An unknown encoding is rejected as an argument error with status 2, and the error lists the
  // names it accepts.
  const TCliRun refused = RunCli({"convert", "--tag-encoding", "Klingon", "-o", dir.Path(), clip});
  EXPECT_EQ(refused.Status, 2) << Show(refused);
  EXPECT_TRUE(Contains(refused.Err, "--tag-encoding takes one of Auto UTF-8 GBK")) << refused.Err;
  EXPECT_TRUE(Contains(refused.Err, "not \"Klingon\"")) << refused.Err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("short.avi")));
}

TEST(TagsCli, AFolderOfRealAudioConvertsUnderRecursiveWithItsTags) {
  const fixtures::TagCase* latin = nullptr;
  // The last case whose charset is WINDOWS-1252 is the one used.
  for (const fixtures::TagCase& c : fixtures::TagCases())
    if (std::string_view(c.Charset) == "WINDOWS-1252") latin = &c;
  ASSERT_NE(latin, nullptr);
  testsupport::TempDir in, out;
  std::filesystem::create_directories(in.File("album/disc2"));
  MakeRealAudio(in.File("album/one.ra"), *latin);
  // The upper-case ".RA" inside a subfolder must still be found under -r. The cover.txt next to it
  // must not be converted, which "2 done" confirms.
  MakeRealAudio(in.File("album/disc2/two.RA"), *latin);
  fixtures::WriteTextFile(in.File("album/cover.txt"), "not audio");
  const TCliRun run = RunCli({"convert", "-r", "-f", "MP3 - Mpeg Layer3 Audio (*.mp3)", "-o",
                              out.Path(), in.File("album")});
  ASSERT_EQ(run.Status, 0) << Show(run);
  EXPECT_TRUE(Contains(run.Out, "2 done, 0 failed, 0 aborted in ")) << run.Out;
  // Each output keeps its place in the tree below the input folder, so two.mp3 lands in disc2.
  for (const std::string& output : {out.File("one.mp3"), out.File("disc2/two.mp3")}) {
    ASSERT_TRUE(std::filesystem::exists(output)) << output << "\n" << run.Out;
    // The tags read back from each output must equal the case's own text.
    EXPECT_EQ(fixtures::ReadTags(output), latin->Text) << output;
  }
}

}  // namespace
