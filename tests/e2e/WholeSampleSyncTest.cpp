// Every catalogue entry with its default choices converts the whole real
// sample the window's way, and the picture and the sound stay with the
// source's over its two minutes and more: the streams start together and
// last as long as the source's, and at the start and near the end the output
// shows and plays the source's picture and sound of the same moment (a drift
// of the sound against the picture shows there).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "CatalogueRun.h"
#include "LagMeasure.h"
#include "MediaConverter.h"
#include "MediaInspect.h"
#include "ModernEntries.h"
#include "SyncMeasure.h"
#include "TestSupport.h"

namespace {

constexpr char kSource[] = "rv40-cook-576x324-2m19s.rmvb";
constexpr double kWindow = 8;  // seconds compared at the start and near the end

// The source as a player reads it, decoded once for every entry.
struct Source {
  std::string path;
  fixtures::MediaFacts facts;
  fixtures::SyncEvents pictures;
  fixtures::SoundTrack sound;
};

class WholeSample : public e2etest::WindowConverter<::testing::TestWithParam<e2etest::Entry>> {
 protected:
  static void SetUpTestSuite() {
    if (!testsupport::FileExists(testsupport::MediaPath(kSource))) return;
    source_ = std::make_unique<Source>();
    source_->path = testsupport::MediaPath(kSource);
    source_->facts = fixtures::Inspect(source_->path);
    source_->pictures = fixtures::MeasureSync(source_->path);
    source_->sound = fixtures::DecodeSound(source_->path);
  }
  static void TearDownTestSuite() { source_.reset(); }

  void SetUp() override {
    REQUIRE_MEDIA(kSource);
    ASSERT_TRUE(source_->facts.ok && source_->pictures.ok && source_->sound.ok);
    WindowConverter::SetUp();
  }

  static std::unique_ptr<Source> source_;
  testsupport::TempDir dir;
};

std::unique_ptr<Source> WholeSample::source_;

// Where the output's stretch from `from` lies in the source; printed.
void ExpectSameMoment(const char* what, const fixtures::Lag& lag, double tolerance, double match,
                      double from) {
  std::printf("  %s at %.0f s: lag %+.3f s, correlation %.3f\n", what, from, lag.seconds,
              lag.correlation);
  EXPECT_LE(std::fabs(lag.seconds), tolerance) << what << " at " << from << " s";
  EXPECT_GT(lag.correlation, match) << what << " at " << from << " s";
}

// The container formats whose clock starts where the muxer's preload puts it
// (half a second for MPEG program streams); a player starts them there.
bool StartsLate(const fixtures::MediaFacts& facts) {
  return facts.format == "mpeg";
}

TEST_P(WholeSample, PictureAndSoundStayWithTheSource) {
  const presets::TSettingLists lists = e2etest::ListsFor(GetParam().name);
  const std::string output =
      e2etest::ConvertLikeTheWindow(converter, batch, source_->path, lists, dir.Path());
  ASSERT_FALSE(HasFailure());
  ASSERT_FALSE(batch.Failed()) << batch.Report();
  const fixtures::MediaFacts facts = fixtures::Inspect(output);
  ASSERT_TRUE(facts.ok) << facts.error;
  const fixtures::StreamFacts* audio = facts.First("audio");
  const fixtures::StreamFacts* video = facts.First("video");
  const fixtures::StreamFacts* sourceAudio = source_->facts.First("audio");
  const fixtures::StreamFacts* sourceVideo = source_->facts.First("video");
  ASSERT_NE(audio, nullptr);
  // Output time start + t holds source time t.
  const double start =
      StartsLate(facts) ? std::min(audio->firstTime, video ? video->firstTime : 1e9) : 0;
  std::printf("%s\n  audio %.3f-%.3f s", std::string(GetParam().name).c_str(), audio->firstTime,
              audio->endTime);
  if (video) std::printf(", video %.3f-%.3f s", video->firstTime, video->endTime);
  std::printf("\n");
  EXPECT_NEAR(audio->endTime - start, sourceAudio->endTime, 0.5) << "the sound's end is lost";

  const fixtures::SoundTrack sound = fixtures::DecodeSound(output);
  ASSERT_TRUE(sound.ok);
  const double end = sourceAudio->endTime - kWindow - 1;
  // AMR-NB keeps only the narrow band of speech: its loudness follows the
  // source's less closely.
  const double match = audio->codec == "amr_nb" ? 0.8 : 0.9;
  fixtures::Lag heard[2];
  for (int i : {0, 1}) {
    const double from = i ? end : 1.0;
    heard[i] = fixtures::SoundLag(sound, source_->sound, start + from, kWindow, -start);
    ExpectSameMoment("sound", heard[i], 0.05, match, from);
  }
  if (!video) return;

  if (presets::IsModernEntrySelected(lists)) {
    // Each picture keeps its own time: the video starts as late as the
    // source's does.
    EXPECT_NEAR(video->firstTime - audio->firstTime,
                sourceVideo->firstTime - sourceAudio->firstTime, 0.1)
        << "the streams start apart";
  } else {
    EXPECT_NEAR(video->firstTime, audio->firstTime, 0.1) << "the streams start apart";
  }
  // Flash's SWF carries the sound in the picture frames: its last picture
  // stays on until the sound ends.
  const double videoEnd = facts.format == "swf" ? sourceAudio->endTime : sourceVideo->endTime;
  EXPECT_NEAR(video->endTime - start, videoEnd, 0.5);
  const fixtures::SyncEvents pictures = fixtures::MeasureSync(output);
  ASSERT_TRUE(pictures.ok) << pictures.error;
  const double frame = pictures.frameDuration + 0.005;
  for (int i : {0, 1}) {
    const double from = i ? end : 1.0;
    const fixtures::Lag seen =
        fixtures::PictureLag(pictures, source_->pictures, start + from, kWindow, -start);
    ExpectSameMoment("picture", seen, frame, 0.9, from);
    EXPECT_LE(std::fabs(heard[i].seconds - seen.seconds), frame)
        << "the sound is off the picture at " << from << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEntry, WholeSample, ::testing::ValuesIn(e2etest::Entries()));

}  // namespace
