// Rules the window and the command line share: output names, the aspect
// choice, the volume steps and the cell texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>

#include "BatchRules.h"
#include "TestSupport.h"

using namespace presets;

namespace {

// Writes a one-byte file so the path really exists on disk, and the name search has to step past
// it.
void Touch(const std::string& path) {
  std::ofstream(path) << "x";
}

// Builds a TFileExists that answers from a fixed set instead of the disk. The set is captured by
// value, so the predicate stays valid after the temporary argument is gone.
TFileExists In(const std::set<std::string>& files) {
  return [files](const std::string& path) { return files.count(path) > 0; };
}

}  // namespace

// Each touched name pushes the next result one number on: clip.mp4 is free, then clip-1.mp4, then
// clip-2.mp4. A different extension starts again from the plain name.
TEST(OutputNames, ExistingNamesAreNumbered) {
  testsupport::TempDir dir;
  const std::string source = dir.File("clip.rm");
  EXPECT_EQ(UniqueOutputName(source, ".mp4"), dir.File("clip.mp4"));
  Touch(dir.File("clip.mp4"));
  EXPECT_EQ(UniqueOutputName(source, ".mp4"), dir.File("clip-1.mp4"));
  Touch(dir.File("clip-1.mp4"));
  EXPECT_EQ(UniqueOutputName(source, ".mp4"), dir.File("clip-2.mp4"));
  EXPECT_EQ(UniqueOutputName(source, ".avi"), dir.File("clip.avi"));

  // The source's own folder does not matter: the base name goes into the given folder with the
  // extension lower-cased. With clip.mp4 and clip-1.mp4 present, the numbered search gives
  // clip-2.mp4, while overwrite true returns the plain name even though it exists.
  EXPECT_EQ(OutputFileName(dir.Path(), "/media/in/clip.rmvb", "MP4", false),
            dir.File("clip-2.mp4"));
  EXPECT_EQ(OutputFileName(dir.Path(), "/media/in/clip.rmvb", "MP4", true), dir.File("clip.mp4"));
}

TEST(OutputNames, FolderSourceAndExtension) {
  struct Case {
    const char *Folder, *Source, *Extension;
    bool Overwrite;
    const char* Result;
  };
  const Case kCases[] = {
      {"/out", "/in/clip.rm", "AVI", false, "/out/clip.avi"},
      {"/out/", "/in/clip.rm", "3G2", false, "/out/clip.3g2"},
      {"/out", "  /in/clip.rm ", "MP4", false, "/out/clip.mp4"},
      {"/out", "/in.d/clip", "MP4", false, "/out/clip.mp4"},
      {"/out", "/in/my.clip.rmvb", "MPG", false, "/out/my.clip.mpg"},
      {"/out.d", "/in/taken.rm", "MP4", false, "/out.d/taken-1.mp4"},
      {"/out.d", "/in/taken.rm", "MP4", true, "/out.d/taken.mp4"},
      {"/", "/in/clip.ram", "WAV", false, "/clip.wav"},
  };
  // Only /out.d/taken.mp4 counts as existing, so only the /out.d case without overwrite is
  // numbered. The other cases check a trailing slash, blanks around the source, dots in folder and
  // base names, and the root folder.
  const TFileExists exists = In({"/out.d/taken.mp4"});
  for (const Case& c : kCases)
    EXPECT_EQ(OutputFileName(c.Folder, c.Source, c.Extension, c.Overwrite, exists), c.Result)
        << c.Folder << " " << c.Source;
}

TEST(AspectChoice, ItemsAndTheSourceRatio) {
  struct Case {
    int Item;
    const char *Cell, *Aspect;
  };
  const Case kCases[] = {
      {0, "640x480", "1.3333"},  {0, "720x480", "1.5"},      {0, "720x576", "1.25"},
      {0, "1280x720", "1.7778"}, {0, " 352x288 ", "1.2222"}, {0, " ", "1.3333"},
      {0, "", "1.3333"},         {0, "640x0", "1.3333"},     {0, "0x480", "1.3333"},
      {0, "wide", "1.3333"},     {0, "640x480x2", "1.3333"}, {1, "720x576", "4:3"},
      {2, "640x480", "16:9"},    {3, "640x480", "kept"},     {-1, "640x480", "kept"},
  };
  // Item 0 divides width by height from the cell, rounded to four decimals without trailing zeros:
  // 720/480 gives 1.5 and 1280/720 gives 1.7778. Blank cells, a zero side, non-numbers or three
  // parts fall back to 1.3333. Items 1 and 2 set fixed ratios whatever the cell says, and any
  // other item leaves the field as it was.
  for (const Case& c : kCases) {
    TOutputOptions options;
    options.AspectRatio = "kept";
    ApplyAspectChoice(c.Item, c.Cell, options);
    EXPECT_EQ(options.AspectRatio, c.Aspect) << c.Item << " '" << c.Cell << "'";
  }
}

TEST(VolumeSteps, TrackBarPositions) {
  const std::pair<const char*, int> kSteps[] = {
      {"0%", 1},     {"20%", 50},   {"40%", 100},  {"60%", 150},  {"80%", 200}, {"100%", 255},
      {"120%", 300}, {"140%", 350}, {"160%", 400}, {"180%", 450}, {"200%", 600}};
  // The steps are not evenly spaced: 100% maps to 255, 200% maps to 600, and 0% still gives 1
  // rather than 0.
  for (int p = 0; p <= 10; ++p) {
    EXPECT_EQ(VolumeStep(p).Label, kSteps[p].first) << p;
    EXPECT_EQ(VolumeStep(p).Value, kSteps[p].second) << p;
  }
  // Positions outside 0 to 10 are clamped to the end values.
  EXPECT_EQ(VolumeStep(-3).Value, 1);
  EXPECT_EQ(VolumeStep(11).Value, 600);
}

TEST(CellTexts, ProgressPercent) {
  // The percentage is truncated (999 of 1000 gives 99), capped at 100 when done exceeds total, and
  // 0 for a zero or negative total.
  EXPECT_EQ(ProgressPercent(50, 100), 50);
  EXPECT_EQ(ProgressPercent(999, 1000), 99);
  EXPECT_EQ(ProgressPercent(150, 100), 100);
  EXPECT_EQ(ProgressPercent(10, 0), 0);
  EXPECT_EQ(ProgressPercent(10, -5), 0);
  // With operands near INT64_MAX the result must still come out as 100.
  EXPECT_EQ(ProgressPercent(INT64_MAX, INT64_MAX / 2), 100);
}
