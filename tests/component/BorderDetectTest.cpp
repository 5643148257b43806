// Black-border detection on clips with bars painted into every picture, on a
// dark scene that must not be taken for bars, and on the real sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BorderDetect.h"
#include "FixtureMaker.h"
#include "PictureClips.h"
#include "TestSupport.h"

using component::TBlackBorders;

namespace {

std::vector<int64_t> EvenTimes(int count, int stepMs) {
  std::vector<int64_t> times;
  for (int i = 0; i < count; ++i) times.push_back(int64_t(i) * stepMs);
  return times;
}

// Most of the clip is a dark scene: black but for a lit object in the middle
// rows and columns; the rest shows the whole frame.
fixtures::PaintLuma DarkSceneThenDaylight(int darkPictures) {
  const fixtures::PaintLuma daylight = fixtures::BarsAround(0, 0, 0, 0);
  return [=](int index, uint8_t* luma, int lineSize, int width, int height) {
    daylight(index, luma, lineSize, width, height);
    if (index >= darkPictures) return;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const bool lit = y > height / 3 && y < 2 * height / 3 && x > width / 3 && x < 2 * width / 3;
        if (!lit) luma[y * lineSize + x] = 16;
      }
  };
}

// Bars, with every third picture black all over (fades between shots).
fixtures::PaintLuma BarsWithFades(int top, int bottom) {
  const fixtures::PaintLuma bars = fixtures::BarsAround(top, bottom, 0, 0);
  return [=](int index, uint8_t* luma, int lineSize, int width, int height) {
    bars(index, luma, lineSize, width, height);
    if (index % 3 == 0)
      for (int y = 0; y < height; ++y) std::fill_n(luma + y * lineSize, width, 16);
  };
}

struct Case {
  std::string Name;
  fixtures::PaintLuma Paint;
  TBlackBorders Expected;
};

class BorderDetect : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fixtures::EnsureLibraries()); }
  std::string Path(const std::string& name) const { return folder.File(name); }
  testsupport::TempDir folder;
};

}  // namespace

TEST_F(BorderDetect, FindsTheBarsThatStayBlackInEverySampledPicture) {
  const Case cases[] = {
      {"top_bottom", fixtures::BarsAround(32, 32, 0, 0), {32, 32, 0, 0}},
      {"left_right", fixtures::BarsAround(0, 0, 40, 40), {0, 0, 40, 40}},
      {"uneven", fixtures::BarsAround(24, 40, 8, 0), {24, 40, 8, 0}},
      {"none", fixtures::BarsAround(0, 0, 0, 0), {0, 0, 0, 0}},
      {"dark_scene", DarkSceneThenDaylight(20), {0, 0, 0, 0}},
      {"fades_skipped", BarsWithFades(24, 24), {24, 24, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fixtures::PictureClip clip;
    clip.path = Path(c.Name + ".mkv");
    clip.timesMs = EvenTimes(30, 100);
    clip.paint = c.Paint;
    std::string error;
    ASSERT_TRUE(fixtures::MakePictureClip(clip, &error)) << error;
    const TBlackBorders found = component::DetectBlackBorders(clip.path);
    EXPECT_EQ(found.Top, c.Expected.Top);
    EXPECT_EQ(found.Bottom, c.Expected.Bottom);
    EXPECT_EQ(found.Left, c.Expected.Left);
    EXPECT_EQ(found.Right, c.Expected.Right);
  }
}

TEST_F(BorderDetect, APictureBlackAllOverHasNoBordersOfItsOwn) {
  std::vector<uint8_t> black(64 * 48, 16);
  TBlackBorders borders{1, 2, 3, 4};
  EXPECT_FALSE(component::PictureBorders(black.data(), 64, 64, 48, borders));
  EXPECT_EQ(borders, (TBlackBorders{1, 2, 3, 4}));
  // Dim all over: no row is black (its mean is too high), yet every column
  // is (no sample is bright); the scan stops at the picture's edges.
  std::vector<uint8_t> dim(64 * 48, 16);
  for (int x = 0; x < 64; ++x) dim[10 * 64 + x] = 40;
  EXPECT_FALSE(component::PictureBorders(dim.data(), 64, 64, 48, borders));
  black[20 * 64 + 30] = 200;  // one lit sample
  ASSERT_TRUE(component::PictureBorders(black.data(), 64, 64, 48, borders));
  EXPECT_EQ(borders, (TBlackBorders{20, 27, 30, 33}));
}

TEST_F(BorderDetect, UnreadableFilesHaveNoBorders) {
  EXPECT_EQ(component::DetectBlackBorders(Path("missing.mkv")), TBlackBorders{});
  ASSERT_TRUE(fixtures::WriteTextFile(Path("text.rm"), "not media"));
  EXPECT_EQ(component::DetectBlackBorders(Path("text.rm")), TBlackBorders{});
}

TEST_F(BorderDetect, TheRealSampleHasBarsAboveAndBelow) {
  REQUIRE_MEDIA("rv40-cook-576x324-2m19s.rmvb");
  const TBlackBorders found =
      component::DetectBlackBorders(testsupport::MediaPath("rv40-cook-576x324-2m19s.rmvb"));
  std::printf("sample borders: top %d bottom %d left %d right %d\n", found.Top, found.Bottom,
              found.Left, found.Right);
  EXPECT_NEAR(found.Top, 36, 2);
  EXPECT_NEAR(found.Bottom, 36, 2);
  EXPECT_LE(found.Left, 4);
  EXPECT_LE(found.Right, 4);
}
