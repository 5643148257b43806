// The video path: which pixels cropping keeps, and how each -vsync setting
// turns the source's pictures into output frames.
#include <gtest/gtest.h>

#include <cstring>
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

// One decoded picture, planes copied out.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> planes[3];
  int stride[3] = {};
  uint8_t At(int plane, int x, int y) const { return planes[plane][y * stride[plane] + x]; }
};

std::vector<Picture> DecodeAll(const std::string& path) {
  std::vector<Picture> pictures;
  fixtures::DecodeFrames(path, "video", [&](const AVFrame* f) {
    Picture p;
    p.width = f->width;
    p.height = f->height;
    for (int i = 0; i < 3; ++i) {
      const int rows = i ? (f->height + 1) / 2 : f->height;
      p.stride[i] = f->linesize[i];
      p.planes[i].assign(f->data[i], f->data[i] + static_cast<size_t>(rows) * f->linesize[i]);
    }
    pictures.push_back(std::move(p));
  });
  return pictures;
}

class VideoPath : public enginetest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure()) return;
    fixtures::FixtureSpec spec;
    spec.videoCodec = "mpeg4";
    spec.audioCodec = "";
    spec.seconds = 2;  // 50 pictures
    input = Clip("clip.mkv", spec);
    ASSERT_FALSE(HasFailure()) << "no clip to convert";
  }
  Outcome Run(const Options& options, const std::string& output) {
    Outcome run = enginetest::Convert(input, options, output);
    EXPECT_TRUE(run.opened) << run.openError;
    EXPECT_TRUE(run.finished) << output << ": " << run.message;
    return run;
  }
  std::string input;
};

TEST_F(VideoPath, CroppingKeepsTheInnerPixels) {
  // FFV1 is lossless: the cropped output must hold exactly the pixels of the
  // uncropped one, shifted by the top and left bands.
  Run({{"vcodec", "ffv1"}}, dir.File("whole.mkv"));
  const std::vector<Picture> whole = DecodeAll(dir.File("whole.mkv"));
  ASSERT_EQ(whole.size(), 50u);
  struct Case {
    int top, bottom, left, right;
  } cases[] = {{10, 0, 0, 0}, {0, 10, 0, 0}, {10, 20, 16, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.top << " " << c.bottom << " " << c.left << " " << c.right);
    const std::string output = dir.File("cropped.mkv");
    Run({{"vcodec", "ffv1"},
         {"croptop", std::to_string(c.top)},
         {"cropbottom", std::to_string(c.bottom)},
         {"cropleft", std::to_string(c.left)},
         {"cropright", std::to_string(c.right)}},
        output);
    const std::vector<Picture> cropped = DecodeAll(output);
    ASSERT_EQ(cropped.size(), whole.size());
    ASSERT_EQ(cropped[0].width, 320 - c.left - c.right);
    ASSERT_EQ(cropped[0].height, 240 - c.top - c.bottom);
    int differing = 0;
    for (size_t n = 0; n < cropped.size(); ++n)
      for (int p = 0; p < 3; ++p) {
        const int shift = p ? 1 : 0;
        for (int y = 0; y < cropped[n].height >> shift; ++y)
          for (int x = 0; x < cropped[n].width >> shift; ++x)
            if (cropped[n].At(p, x, y) != whole[n].At(p, x + (c.left >> shift), y + (c.top >> shift)))
              ++differing;
      }
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(VideoPath, EachSyncSettingEmitsAsItSays) {
  struct Case {
    const char* vsync;
    const char* rate;
    int packets;  // output pictures (the source has 50)
    int tolerance;
    double seconds;  // where the last one ends
    bool duplicates, drops;
  } cases[] = {
      {"-1", "60", 120, 2, 2.0, true, false},  // automatic: the rate is filled up
      {"0", "60", 50, 0, 2.0, false, false},   // off: every picture once, at its own time
      {"0", "15", 30, 1, 2.0, false, true},    // off: a picture whose time is taken is dropped
      {"2", "60", 50, 0, 2.0, false, false},   // timestamps: never duplicated
      {"2", "15", 30, 1, 2.0, false, true},    // timestamps: a picture whose time is taken is dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "-vsync " << c.vsync << " -r " << c.rate);
    const std::string output = dir.File("synced.mkv");
    Outcome run = Run({{"vcodec", "mpeg4"}, {"r", c.rate}, {"vsync", c.vsync}}, output);
    const fixtures::MediaFacts out = fixtures::Inspect(output);
    ASSERT_TRUE(out.ok) << out.error;
    ASSERT_NE(out.First("video"), nullptr);
    EXPECT_NEAR(out.First("video")->packets, c.packets, c.tolerance);
    EXPECT_NEAR(out.First("video")->endTime, c.seconds, 0.1);
    EXPECT_EQ(run.framesDuplicated > 0, c.duplicates) << run.framesDuplicated;
    EXPECT_EQ(run.framesDropped > 0, c.drops) << run.framesDropped;
  }
}

}  // namespace
