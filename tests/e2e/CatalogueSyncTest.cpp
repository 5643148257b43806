// Every catalogue entry with its default choices keeps the sound with the
// picture: a flash/beep clip with RealVideo's uneven frame times goes the
// window's way (BuildFileOutputOptions, the component), and each beep of the
// output lies from its flash as in the source; audio entries keep each beep
// at its own second.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "BatchRules.h"
#include "Catalogue.h"
#include "CatalogueRun.h"
#include "EncoderCaps.h"
#include "FileOutputOptions.h"
#include "MediaConverter.h"
#include "ProbeText.h"
#include "SyncFixture.h"
#include "SyncMeasure.h"
#include "TestSupport.h"

using namespace presets;

namespace {

using e2etest::Entry;

class CatalogueSync : public e2etest::WindowConverter<::testing::TestWithParam<Entry>> {
 protected:
  void SetUp() override {
    WindowConverter::SetUp();
    if (HasFatalFailure()) return;
    fixtures::SyncClipSpec spec;
    spec.path = dir.File("clip.mkv");
    spec.format = "matroska";
    spec.videoCodec = "mpeg4";
    spec.irregular = true;
    std::string error;
    ASSERT_TRUE(fixtures::MakeSyncClip(spec, &error)) << error;
    source = spec.path;
  }

  std::string Convert(const TSettingLists& lists) {
    // Outputs go into a folder of their own, so a Matroska entry never takes the clip's name.
    const std::string folder = dir.File("out");
    std::filesystem::create_directories(folder);
    return e2etest::ConvertLikeTheWindow(converter, batch, source, lists, folder);
  }

  testsupport::TempDir dir;
  std::string source;
};

TEST_P(CatalogueSync, BeepsStayWithTheirFlashes) {
  const fixtures::SyncEvents own = fixtures::MeasureSync(source);
  ASSERT_TRUE(own.ok) << own.error;
  const std::string output = Convert(e2etest::ListsFor(GetParam().name));
  ASSERT_FALSE(HasFailure());
  ASSERT_FALSE(batch.Failed()) << batch.Report();
  const fixtures::SyncEvents out = fixtures::MeasureSync(output);
  ASSERT_TRUE(out.ok) << out.error;
  std::string offsets;
  for (double o : out.Offsets()) offsets += std::to_string(std::lround(o * 1000)) + " ";
  std::printf("sync | %s | offsets (ms): %s| video %.3f-%.3f | audio %.3f-%.3f\n",
              std::string(GetParam().name).c_str(), offsets.c_str(), out.videoStart, out.videoEnd,
              out.audioStart, out.audioEnd);
  ASSERT_FALSE(out.beeps.empty());
  if (out.flashes.empty()) {
    // An audio entry: every beep at its own second on the file's clock, one
    // audio frame allowed (the first one is cut when the sound starts late).
    for (double beep : out.beeps) {
      if (beep > out.audioStart + 0.001) {
        EXPECT_NEAR(beep, std::round(beep), 0.05) << beep;
      }
    }
    return;
  }
  const double frame = out.frameDuration > 0 ? out.frameDuration : 1.0 / 15;
  const double tolerance = frame < 0.0401 ? 0.040 : frame + 0.002;
  ASSERT_FALSE(own.Offsets().empty());
  EXPECT_EQ(out.Offsets().size(), own.Offsets().size());
  EXPECT_NEAR(out.WorstOffset(own.Offsets().front()), own.Offsets().front(), tolerance);
}

INSTANTIATE_TEST_SUITE_P(EveryEntry, CatalogueSync, ::testing::ValuesIn(e2etest::Entries()));

}  // namespace
