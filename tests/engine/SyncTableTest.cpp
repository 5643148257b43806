// Where the sound sits against the picture after a conversion, measured on
// flash/beep clips: every beep must stay with its flash as in the source,
// across containers, cuts, seeks, offsets and the synchronisation settings,
// and a cut must be as long as asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "EngineRunner.h"
#include "SyncFixture.h"
#include "SyncMeasure.h"

namespace {

using enginetest::Options;

// The source clips: 4 s at 15 fps, RealMedia with rv20 and ac3. The
// RealMedia muxer stamps packets by counting them, so the clips with
// RealVideo's uneven frame times or with a late stream are Matroska, which
// keeps milliseconds too.
enum class Clip { Regular, Irregular, AudioLate, AudioEarly, Fps12, Fps24, Fps30 };

fixtures::SyncClipSpec SpecOf(Clip clip) {
  fixtures::SyncClipSpec spec;
  spec.seconds = 4;
  if (clip == Clip::Irregular || clip == Clip::AudioLate || clip == Clip::AudioEarly) {
    spec.videoCodec = "mpeg4";
    spec.format = "matroska";
  }
  switch (clip) {
    case Clip::Irregular:
      spec.irregular = true;
      break;
    case Clip::AudioLate:
      spec.audioStart = 0.5;
      break;
    case Clip::AudioEarly:
      spec.videoStart = 0.5;
      break;
    case Clip::Fps12:
      spec.fps = 12;
      break;
    case Clip::Fps24:
      spec.fps = 24;
      break;
    case Clip::Fps30:
      spec.fps = 30;
      break;
    default:
      break;
  }
  return spec;
}

// Output options per container.
const Options kMp4 = {{"vcodec", "mpeg4"}, {"acodec", "aac"}};
const Options kAvi = {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}};
const Options kMpg = {{"vcodec", "mpeg1video"}, {"r", "25"}, {"acodec", "mp2"}};
const Options kFlv = {{"vcodec", "flv"}, {"acodec", "libmp3lame"}};
const Options kWmv = {{"vcodec", "wmv2"}, {"acodec", "wmav2"}};
const Options k3gp = {{"vcodec", "h263"}, {"s", "176x144"}, {"acodec", "aac"}, {"ac", "1"}};
const Options kMkv = {{"vcodec", "mpeg4"}, {"acodec", "ac3"}};
const Options kRm = {{"vcodec", "rv10"}, {"acodec", "ac3"}};

struct Row {
  const char* name;
  Clip clip;
  Options before;  // before -i
  Options after;   // after -i
  const char* extension;
  double cut = 0;    // the length asked (-t), 0: none
  double shift = 0;  // how far the output's times lie from the source's (input -ss, -itsoffset)
};

Options Join(Options a, const Options& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

const Row kRows[] = {
    {"mp4", Clip::Regular, {}, kMp4, "mp4"},
    {"avi", Clip::Regular, {}, kAvi, "avi"},
    {"mpg", Clip::Regular, {}, kMpg, "mpg"},
    {"flv", Clip::Regular, {}, Join(kFlv, {{"ar", "44100"}}), "flv"},
    {"wmv", Clip::Regular, {}, kWmv, "wmv"},
    {"3gp", Clip::Regular, {}, k3gp, "3gp"},
    {"mkv", Clip::Regular, {}, kMkv, "mkv"},
    {"rm", Clip::Regular, {}, kRm, "rm"},
    {"mp4_irregular", Clip::Irregular, {}, kMp4, "mp4"},
    {"avi_irregular", Clip::Irregular, {}, kAvi, "avi"},
    {"mpg_irregular", Clip::Irregular, {}, kMpg, "mpg"},
    {"mp4_audio_late", Clip::AudioLate, {}, kMp4, "mp4"},
    {"avi_audio_late", Clip::AudioLate, {}, kAvi, "avi"},
    {"mpg_audio_late", Clip::AudioLate, {}, kMpg, "mpg"},
    {"flv_audio_late", Clip::AudioLate, {}, Join(kFlv, {{"ar", "44100"}}), "flv"},
    {"mp4_audio_early", Clip::AudioEarly, {}, kMp4, "mp4"},
    {"mp4_12fps", Clip::Fps12, {}, kMp4, "mp4"},
    {"mp4_24fps", Clip::Fps24, {}, kMp4, "mp4"},
    {"mp4_30fps", Clip::Fps30, {}, kMp4, "mp4"},
    {"ss_output_0_3", Clip::Regular, {}, Join(kMp4, {{"ss", "0.3"}}), "mp4", 0, -0.3},
    {"ss_output_2_5", Clip::Regular, {}, Join(kMp4, {{"ss", "2.5"}}), "mp4", 0, -2.5},
    {"ss_input_0_3", Clip::Regular, {{"ss", "0.3"}}, kMp4, "mp4", 0, -0.3},
    {"ss_input_2_5", Clip::Regular, {{"ss", "2.5"}}, kMp4, "mp4", 0, -2.5},
    {"ss_output_t", Clip::Regular, {}, Join(kMp4, {{"ss", "0.3"}, {"t", "2"}}), "mp4", 2, -0.3},
    {"ss_input_t", Clip::Regular, {{"ss", "0.3"}}, Join(kMp4, {{"t", "2"}}), "mp4", 2, -0.3},
    {"t", Clip::Regular, {}, Join(kMp4, {{"t", "2"}}), "mp4", 2},
    {"itsoffset", Clip::Regular, {{"itsoffset", "0.5"}}, kMp4, "mp4", 0, 0.5},
    {"r15", Clip::Fps24, {}, Join(kMp4, {{"r", "15"}}), "mp4"},
    {"r60", Clip::Regular, {}, Join(kMp4, {{"r", "60"}}), "mp4"},
    {"vsync_auto", Clip::Irregular, {}, Join(kMp4, {{"vsync", "-1"}}), "mp4"},
    {"vsync_0", Clip::Irregular, {}, Join(kMp4, {{"vsync", "0"}}), "mp4"},
    {"vsync_1", Clip::Irregular, {}, Join(kMp4, {{"vsync", "1"}}), "mp4"},
    {"vsync_2", Clip::Irregular, {}, Join(kMp4, {{"vsync", "2"}}), "mp4"},
    {"async_1", Clip::AudioLate, {}, Join(kAvi, {{"async", "1"}}), "avi"},
    {"async_1000", Clip::Irregular, {}, Join(kMp4, {{"async", "1000"}}), "mp4"},
    {"vsync_0_r15", Clip::Fps24, {}, Join(kMp4, {{"vsync", "0"}, {"r", "15"}}), "mp4"},
};

class SyncTable : public enginetest::EngineTest, public ::testing::WithParamInterface<Row> {};

TEST_P(SyncTable, BeepsStayWithTheirFlashes) {
  const Row& row = GetParam();
  fixtures::SyncClipSpec spec = SpecOf(row.clip);
  spec.path = dir.File(spec.format.empty() ? "source.rm" : "source.mkv");
  std::string error;
  ASSERT_TRUE(fixtures::MakeSyncClip(spec, &error)) << error;
  const fixtures::SyncEvents source = fixtures::MeasureSync(spec.path);
  ASSERT_TRUE(source.ok) << source.error;
  ASSERT_FALSE(source.Offsets().empty());
  const double own = source.Offsets().front();

  const std::string output = dir.File(std::string("out.") + row.extension);
  const enginetest::Outcome run =
      enginetest::Convert(row.before, spec.path, Join(row.after, {{"y", ""}}), output);
  ASSERT_TRUE(run.opened) << run.openError;
  ASSERT_TRUE(run.finished) << run.message;
  const fixtures::SyncEvents out = fixtures::MeasureSync(output);
  ASSERT_TRUE(out.ok) << out.error;
  std::string offsets;
  for (double o : out.Offsets()) offsets += std::to_string(std::lround(o * 1000)) + " ";
  std::printf("[%s] own %ld ms; offsets (ms): %s; video %.3f-%.3f audio %.3f-%.3f\n", row.name,
              std::lround(own * 1000), offsets.c_str(), out.videoStart, out.videoEnd,
              out.audioStart, out.audioEnd);

  // One frame of the output, at most 40 ms from 25 fps on.
  const double frame = out.frameDuration > 0 ? out.frameDuration : 1.0 / 15;
  const double tolerance = frame < 0.0401 ? 0.040 : frame + 0.002;
  EXPECT_FALSE(out.Offsets().empty());
  EXPECT_NEAR(out.WorstOffset(own), own, tolerance);
  // Every flash of the kept part of the source is there, at its own time on
  // the output's clock (MPEG starts it at about half a second); the first
  // picture also fills the time before it.
  const double origin = std::min(out.videoStart, out.audioStart);
  for (double flash : out.flashes) {
    if (flash == out.videoStart) continue;
    const double inSource = flash - origin - row.shift;
    EXPECT_NEAR(inSource, std::round(inSource), tolerance) << "flash at " << flash;
  }
  if (row.cut > 0) {
    EXPECT_NEAR(out.videoEnd - out.videoStart, row.cut, frame + 0.002);
    EXPECT_NEAR(out.audioEnd - out.audioStart, row.cut, 0.05);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SyncTable, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
