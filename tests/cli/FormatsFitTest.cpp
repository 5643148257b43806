// reelshift-cli formats N: an entry's lists as --set takes them; and convert
// showing the values it fitted to the encoders on the file's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Catalogue.h"
#include "CliRun.h"
#include "ConvertSettings.h"
#include "FixtureMaker.h"
#include "MediaInspect.h"
#include "TestSupport.h"

namespace {

using clitest::Contains;
using clitest::RunCli;
using clitest::Show;
using clitest::TCliRun;

// One list as `formats N` prints it: Name is the whole name line and Items keeps the quoted texts
// in order. Default is the index of the starred item, and it stays -1 when no item line carries
// the star.
struct ShownList {
  std::string Name;
  std::vector<std::string> Items;
  int Default = -1;
};

// The lists that `formats N` prints: a name line, then `  * "item"` (the
// default) or `    "item"` lines.
std::vector<ShownList> ParseLists(const std::string& out) {
  std::vector<ShownList> lists;
  const std::vector<std::string> lines = clitest::Lines(out);
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Any line starting with "Combo" opens a new list. The whole line becomes its name, so text
    // after the name would make it fail to match the expected names. Item lines seen before the
    // first such line are dropped, because `lists` is still empty.
    if (line.rfind("Combo", 0) == 0) {
      lists.push_back({line, {}, -1});
    } else if (!lists.empty() && line.size() > 5 && line[4] == '"' && line.back() == '"') {
      // Column 4 holds the opening quote and column 2 the star. The default's index is the number
      // of items already stored. For example, `  * "MPEG4"` is 11 characters long: column 2 is
      // '*', so Default becomes the current count, and substr(5, 11 - 6) gives "MPEG4".
      if (line[2] == '*') lists.back().Default = static_cast<int>(lists.back().Items.size());
      lists.back().Items.push_back(line.substr(5, line.size() - 6));
    }
  }
  return lists;
}

TEST(Formats, ThePhoneEntryShowsItsNineListsWithTheirDefaults) {
  const TCliRun run = RunCli({"formats", "16"});
  ASSERT_EQ(run.Status, 0) << Show(run);
  EXPECT_EQ(clitest::Lines(run.Out)[0], "16  3GP - Mobile Video Format (*.3gp)  .3gp");
  const TCliRun byText = RunCli({"formats", "3GP - Mobile Video Format (*.3gp)"});
  // Naming the entry by its position and by its text must print byte-for-byte the same output.
  EXPECT_EQ(byText.Out, run.Out) << "the entry's text names it as well as its position";

  const std::vector<ShownList> lists = ParseLists(run.Out);
  const struct {
    const char* Name;
    size_t Count;
    const char* Default;
  } kExpected[] = {
      {"ComboVideoCodec", 3, "MPEG4"},       {"ComboVideoSize", 7, "176 x 144 (QCIF)"},
      {"ComboVideoBitrate", 6, "128 Kbps"},  {"ComboVideoFramerate", 4, "Auto"},
      {"ComboAudioCodec", 2, "amr_nb"},      {"ComboAudioBitrate", 8, "7400 bps"},
      {"ComboSamplingRate", 2, "8000  bps"}, {"ComboAudioChannels", 2, "Mono"},
      {"ComboAspectRatio", 3, "Original"},
  };
  // The lists must come in exactly this order and number, since they are compared by index against
  // kExpected.
  ASSERT_EQ(lists.size(), std::size(kExpected)) << run.Out;
  for (size_t i = 0; i < lists.size(); ++i) {
    EXPECT_EQ(lists[i].Name, kExpected[i].Name);
    EXPECT_EQ(lists[i].Items.size(), kExpected[i].Count) << lists[i].Name;
    // This is an ASSERT rather than an EXPECT: a -1 default would index before Items on the next
    // line.
    ASSERT_GE(lists[i].Default, 0) << lists[i].Name;
    EXPECT_EQ(lists[i].Items[lists[i].Default], kExpected[i].Default) << lists[i].Name;
  }
}

// For every entry: each printed item is one that --set takes, and the marked
// item is the one the entry selects by itself.
TEST(Formats, EveryPrintedItemIsTakenBySet) {
  const auto items = presets::OutputFormatItems();
  for (size_t position = 0; position < items.size(); ++position) {
    // Separator rows are not formats, so they are skipped. Every other position must print its
    // lists.
    if (presets::IsSeparatorItem(items[position])) continue;
    const std::string format = std::to_string(position);
    const TCliRun run = RunCli({"formats", format});
    ASSERT_EQ(run.Status, 0) << Show(run);
    cli::TConvertRequest request;
    request.Format = format;
    presets::TSettingLists defaults;
    std::string error;
    // With no --set, BuildSettingLists gives the entry's own choices. The starred item must be the
    // one those choices select.
    ASSERT_TRUE(cli::BuildSettingLists(request, defaults, error)) << error;
    for (const ShownList& list : ParseLists(run.Out)) {
      EXPECT_EQ(defaults.Find(list.Name)->ItemIndex(), list.Default) << format << " " << list.Name;
      for (const std::string& item : list.Items) {
        // Each printed item is tried alone as a single --set, and it must read back exactly as
        // printed. An item such as "8000  bps", with two spaces, has to be passed verbatim.
        request.Settings = {{list.Name, item}};
        presets::TSettingLists lists;
        EXPECT_TRUE(cli::BuildSettingLists(request, lists, error)) << error;
        EXPECT_EQ(lists.Find(list.Name)->Text(), item);
      }
    }
  }
}

// A clip of old-style frame rate and size.
std::string MakeOldClip(const testsupport::TempDir& dir, int fps) {
  // A RealVideo 1 clip of 240x176 with mono 32 kHz AC-3 sound. Its frame rate is the caller's.
  fixtures::FixtureSpec spec;
  spec.path = dir.File("old.rm");
  spec.videoCodec = "rv10";
  spec.width = 240;
  spec.height = 176;
  spec.fpsNum = fps;
  spec.audioCodec = "ac3";
  spec.sampleRate = 32000;
  spec.channels = 1;
  spec.audioBitrate = 64000;
  spec.seconds = 1.5;
  std::string error;
  EXPECT_TRUE(fixtures::MakeFixture(spec, &error)) << error;
  return spec.path;
}

TEST(ConvertFit, TheFileLinesSayWhatWasFitted) {
  testsupport::TempDir dir;
  const std::string clip = MakeOldClip(dir, 12);
  // Both MPEG-1 cases expect 24000/1001, which is about 23.976 fps. In the first, 15 fps was asked
  // for. In the second, Auto keeps the source's 12 fps, which mpeg1video also refuses. The H263
  // case refuses 320x240 and moves to 352x288. The plain phone entry fits nothing and keeps MPEG4
  // at its 176x144 default.
  const struct {
    std::vector<std::string> Words;
    std::string Extension;
    std::vector<std::string> Lines;  // the fitted values' lines
    std::string Codec;
    int Width, Height, FpsNum, FpsDen;
  } kCases[] = {
      {{"-f", "MPEG-1 Movie (*.mpg)", "--set", "ComboVideoFramerate=15.0 fps"},
       "mpg",
       {"frame rate 15 fps is not supported by mpeg1video: using 23.976 fps"},
       "mpeg1video",
       320,
       240,
       24000,
       1001},
      {{"-f", "MPEG-1 Movie (*.mpg)", "--set", "ComboVideoFramerate=Auto"},
       "mpg",
       {"frame rate 12 fps is not supported by mpeg1video: using 23.976 fps"},
       "mpeg1video",
       320,
       240,
       24000,
       1001},
      {{"-f", "16", "--set", "ComboVideoCodec=H263", "--set", "ComboVideoSize=320 x 240 (VGA)"},
       "3gp",
       {"frame size 320x240 is not supported by h263: using 352x288"},
       "h263",
       352,
       288,
       0,
       0},
      {{"-f", "16"}, "3gp", {}, "mpeg4", 176, 144, 0, 0},
  };
  for (const auto& c : kCases) {
    testsupport::TempDir out;
    // A fresh output folder for each case, so every run writes `old.<ext>` without meeting an
    // earlier run's file.
    std::vector<std::string> words = {"convert", "-o", out.Path()};
    words.insert(words.end(), c.Words.begin(), c.Words.end());
    words.push_back(clip);
    const TCliRun run = RunCli(words);
    ASSERT_EQ(run.Status, 0) << Show(run);
    const std::string output = out.File("old." + c.Extension);
    for (const std::string& line : c.Lines)
      EXPECT_TRUE(Contains(run.Out, "[1/1] " + line + "\n")) << run.Out;
    // "not supported" must appear exactly when fitted lines are expected, so the plain phone case
    // must print none.
    EXPECT_EQ(Contains(run.Out, "not supported"), !c.Lines.empty()) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "[1/1] " + output + ": Done\n")) << run.Out;
    const fixtures::MediaFacts facts = fixtures::Inspect(output);
    ASSERT_TRUE(facts.ok) << facts.error;
    const fixtures::StreamFacts* video = facts.First("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codec, c.Codec);
    EXPECT_EQ(video->width, c.Width);
    EXPECT_EQ(video->height, c.Height);
    // A zero FpsNum leaves the frame rate unchecked. Only the MPEG-1 cases check it.
    if (c.FpsNum) {
      EXPECT_EQ(video->frameRateNum, c.FpsNum);
      EXPECT_EQ(video->frameRateDen, c.FpsDen);
    }
  }
}

}  // namespace
