// Every catalogue entry with its default choices: the first 10 s of the real
// RealMedia source get their output record from BuildFileOutputOptions (as in
// the window and the command line), go through the component, and the output
// is checked against one table of expected streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "BatchRules.h"
#include "Catalogue.h"
#include "CatalogueRun.h"
#include "EncoderCaps.h"
#include "FileOutputOptions.h"
#include "MediaConverter.h"
#include "MediaInspect.h"
#include "ModernEntries.h"
#include "ProbeText.h"
#include "TestSupport.h"

using namespace presets;

namespace {

// The clip every case converts; SetUp hands it to REQUIRE_MEDIA and MediaPath, and the
// modern-entry branch probes it again for its first picture's time.
constexpr char kSource[] = "rv40-cook-576x324-2m19s.rmvb";
// Taken when a row's Width is 0: the output's picture must then be exactly the source's 576 wide.
constexpr int kSourceWidth = 576;
// Taken when a row's Height is 0, so such rows expect 324 lines.
constexpr int kSourceHeight = 324;
// The length of the cut: Convert passes it truncated to int as "t=10", and every duration check
// compares against it with 0.5 s of slack.
constexpr double kSeconds = 10.0;

// What one entry's output must hold. A width of 0 means the source's size
// (the modern entries crop its black bars, to 574x256); audio channels of 0
// mean whatever the source has (the entry sets none). The frame rates are
// the entries' default choices: "Auto" (and the Zune MPEG-4 list, which
// preselects nothing) keeps the source's 30 fps.
struct Expected {
  // Must equal the catalogue's DisplayName exactly: ListsFor selects the entry by this text, and
  // NamesEveryEntryInOrder compares the whole column with the catalogue.
  std::string_view Entry;
  std::string_view Video;  // codec name, empty for no video stream
  int Width, Height;
  // Compared as text with RateText's output, so a whole rate is written without "/1"; an audio
  // entry leaves it empty because the video branch is skipped.
  std::string_view FrameRate;  // "num/den" or "num"
  std::string_view Audio;      // codec name; kAmrNb: see ExpectedAudioCodec
  // SampleRate is always checked; a Channels of 0 skips the channel-count check.
  int SampleRate, Channels;
};

// The AMR-NB entries ask for "libamr_nb", which the codec library built with
// the AMR encoders (libavcodec-extra, installed by scripts/setup) has.
constexpr std::string_view kAmrNb = "amr_nb";

// clang-format off
constexpr Expected kExpected[] = {
    {"AVI - Audio Video Interleave (*.avi)",   "mpeg4",      0,   0,   "30",         "pcm_s16le", 48000, 2},
    {"AVI - DivX Video (*.avi)",               "mpeg4",      0,   0,   "30",         "mp3",       48000, 2},
    {"AVI - Uncompress (*.avi)",               "rawvideo",   0,   0,   "30",         "pcm_s16le", 48000, 2},
    {"AVI - XviD Video (*.avi)",               "mpeg4",      0,   0,   "30",         "mp3",       48000, 2},
    {"DVD - VOB (*.vob)",                      "mpeg2video", 0,   0,   "30000/1001", "ac3",       48000, 2},
    {"FLV - Flash Video (*.flv)",              "flv1",       0,   0,   "15",         "mp3",       44100, 2},
    {"MOV - QuickTime Video (*.mov)",          "mpeg4",      0,   0,   "30",         "aac",       44100, 2},
    {"MP4 - MPEG4 Video (*.mp4)",              "mpeg4",      0,   0,   "30",         "aac",       44100, 2},
    {"MPEG-1 Movie (*.mpg)",                   "mpeg1video", 320, 240, "25",         "mp2",       44100, 2},
    {"MPEG-2 Movie (*.mpg)",                   "mpeg2video", 320, 240, "25",         "mp2",       44100, 2},
    {"RM - Real Video (*.rm)",                 "rv10",       320, 240, "30",         "ac3",       48000, 2},
    {"SWF - Flash Swf (*.swf)",                "flv1",       0,   0,   "15",         "mp3",       44100, 2},
    {"Super Video CD (*.mpg)",                 "mpeg2video", 480, 480, "30000/1001", "mp2",       44100, 2},
    {"Video CD (*.mpg)",                       "mpeg1video", 352, 240, "30000/1001", "mp2",       44100, 2},
    {"WMV - Windows Media Video (*.wmv)",      "wmv2",       320, 240, "30",         "wmav2",     48000, 2},
    {"3GP - Mobile Video Format (*.3gp)",      "mpeg4",      176, 144, "30",         kAmrNb,      8000,  1},
    {"3G2 - Mobile Video Format (*.3g2)",      "mpeg4",      176, 144, "30",         kAmrNb,      8000,  1},
    {"AAC - Advance Audio Coding (*.aac)",     "",           0,   0,   "",           "aac",       48000, 2},
    {"ASF - Advance Streaming Format (*.asf)", "",           0,   0,   "",           "mp3",       48000, 2},
    {"AU - SUN Audio (*.au)",                  "",           0,   0,   "",           "pcm_s16be", 48000, 2},
    {"M4A - Mpeg4 Audio File (*.m4a)",         "",           0,   0,   "",           "aac",       48000, 2},
    {"MP2 - Mpeg Layer2 Audio (*.mp2)",        "",           0,   0,   "",           "mp2",       48000, 2},
    {"MP3 - Mpeg Layer3 Audio (*.mp3)",        "",           0,   0,   "",           "mp3",       48000, 2},
    {"OGG - Ogg Vorbis Audio (*.ogg)",         "",           0,   0,   "",           "vorbis",    48000, 2},
    {"RA - Real Audio (*.ra)",                 "",           0,   0,   "",           "ac3",       48000, 2},
    {"WAV - Waveform Audio (*.wav)",           "",           0,   0,   "",           "pcm_s16le", 44100, 2},
    {"WMA - Windows Media Audio (*.wma)",      "",           0,   0,   "",           "wmav2",     48000, 2},
    {"Apple TV (*.mp4)",                       "mpeg4",      640, 480, "30",         "aac",       44100, 0},
    {"iPhone (*.mp4)",                         "mpeg4",      480, 320, "30",         "aac",       44100, 2},
    {"iPhone Extra (640 x 480) (*.mp4)",       "mpeg4",      640, 480, "30",         "aac",       44100, 2},
    {"iPod (*.mp4)",                           "mpeg4",      320, 240, "30",         "aac",       44100, 0},
    {"iPod Video For TV (*.mp4)",              "mpeg4",      640, 480, "30",         "aac",       44100, 0},
    {"iPod Touch (*.mp4)",                     "mpeg4",      480, 320, "30",         "aac",       44100, 0},
    {"iPod Touch Extra (640 x 480) (*.mp4)",   "mpeg4",      640, 480, "30",         "aac",       44100, 0},
    {"PSP Video (*.mp4)",                      "mpeg4",      368, 208, "30000/1001", "aac",       24000, 2},
    {"PS3 Video (*.mp4)",                      "h264",       720, 480, "30000/1001", "aac",       44100, 2},
    {"Zune Mpeg4 Video (*.mp4)",               "mpeg4",      320, 240, "30",         "aac",       44100, 2},
    {"Zune WMV Windows Media Video (*.wmv)",   "wmv2",       320, 240, "30",         "wmav2",     48000, 2},
    {"Archos AV500/GMini402 (*.avi)",          "mpeg4",      480, 272, "30",         "mp3",       48000, 2},
    {"Archos AV700 (*.avi)",                   "mpeg4",      720, 480, "30",         "mp3",       48000, 2},
    {"BlackBerry MPEG-4 Video (*.mp4)",        "mpeg4",      320, 240, "24",         "aac",       44100, 2},
    {"BlackBerry AVI Video (*.avi)",           "h263",       176, 144, "24",         "mp3",       44100, 2},
    {"BlackBerry 3GP Video (*.3gp)",           "mpeg4",      176, 144, "15",         kAmrNb,      8000,  1},
    {"Creative Zen Vision (*.avi)",            "mpeg4",      640, 480, "30",         "mp3",       48000, 2},
    {"iRiver PMP100 (*.avi)",                  "mpeg4",      640, 480, "30",         "mp3",       48000, 2},
    {"MP4 - H.264 / AAC Video (*.mp4)",        "h264",       574, 256,   "24000/1001",         "aac",       11025, 2},
    {"MKV - H.265 / Opus Video (*.mkv)",       "hevc",       574, 256,   "24000/1001",         "opus",      48000, 2},
    {"WEBM - VP9 / Opus Video (*.webm)",       "vp9",        574, 256,   "24000/1001",         "opus",      48000, 2},
    {"OPUS - Opus Audio (*.opus)",             "",           0,   0,   "",           "opus",      48000, 2},
};
// clang-format on

std::string ExpectedAudioCodec(const Expected& expected) {
  // The Audio column is returned as it stands; the kAmrNb rows already hold the codec name the
  // probe reports, so no mapping is done here.
  return std::string(expected.Audio);
}

// "30000/1001", or "25" for a whole rate.
std::string RateText(int num, int den) {
  // A denominator of 1 drops the fraction: 25/1 gives "25", matching the table's whole-rate form.
  if (den == 1) return std::to_string(num);
  // Other rates keep both parts, so 30000/1001 stays "30000/1001" rather than a rounded decimal.
  return std::to_string(num) + "/" + std::to_string(den);
}

// The case's name in test lists: the entry's words joined by "_".
void PrintTo(const Expected& expected, std::ostream* out) {
  *out << e2etest::EntryTestName(expected.Entry);
}

// WindowConverter loads the libraries and attaches the BatchEnd waiter; this fixture adds the
// source path and a temporary folder for the case's output.
class CatalogueConversion : public e2etest::WindowConverter<::testing::TestWithParam<Expected>> {
 protected:
  // The source is resolved before WindowConverter::SetUp runs, so it is set before the converter
  // and batch waiter are prepared.
  void SetUp() override {
    REQUIRE_MEDIA(kSource);
    source = testsupport::MediaPath(kSource);
    WindowConverter::SetUp();
  }

  // The window's steps for the source's first seconds; the output's path.
  std::string Convert(const TSettingLists& lists) {
    // Runs the window's per-file steps; "t=10" goes after the entry's own extra options to cut the
    // first kSeconds. Returns the output's path, or "" when the task could not be added.
    return e2etest::ConvertLikeTheWindow(converter, batch, source, lists, dir.Path(),
                                         "t=" + std::to_string(static_cast<int>(kSeconds)));
  }

  // Full path from MediaPath, filled in SetUp before any conversion.
  std::string source;
  // Receives each case's output file.
  testsupport::TempDir dir;
};

// Shared by the video and audio checks: a stream must last between 9.5 and 10.5 s; the stream type
// in the message tells which one missed.
void ExpectAboutTenSeconds(const fixtures::StreamFacts& stream) {
  EXPECT_NEAR(stream.Duration(), kSeconds, 0.5) << stream.type << " stream";
}

// One line per entry for the record: container, video, frame rate, audio.
void PrintResult(const Expected& expected, const fixtures::MediaFacts& facts) {
  // Starts the "result | entry | container | ..." line printed for every case, pass or fail.
  std::string line = "result | " + std::string(expected.Entry) + " | " + facts.format + " | ";
  const fixtures::StreamFacts* video = facts.First("video");
  // A video stream gives e.g. "mpeg4 576x324 | 30"; without one, "none | -" fills the same two
  // columns, so every line has the same shape.
  line += video ? video->codec + " " + std::to_string(video->width) + "x" +
                      std::to_string(video->height) + " | " +
                      RateText(video->frameRateNum, video->frameRateDen)
                : std::string("none | -");
  const fixtures::StreamFacts* audio = facts.First("audio");
  // Audio columns are added only when an audio stream exists; the assertion on it comes later, so
  // the line is still printed for a case that then fails.
  if (audio)
    line += " | " + audio->codec + " | " + std::to_string(audio->sampleRate) + " | " +
            std::to_string(audio->channels);
  // Printed to stdout, apart from gtest's messages, so the lines can be gathered from the plain
  // test log.
  std::printf("%s\n", line.c_str());
}

// One case per row of kExpected: default choices, a 10 s cut, then every column checked against
// the probed output.
TEST_P(CatalogueConversion, ConvertsWithItsDefaultChoices) {
  const Expected& expected = GetParam();
  // ListsFor reports a missing entry or a failed selection through EXPECTs, which HasFailure below
  // catches.
  const TSettingLists lists = e2etest::ListsFor(expected.Entry);
  const std::string output = Convert(lists);
  // Stops when choosing the entry, adding the task or waiting for the end already failed, since
  // the output would be missing or partial.
  ASSERT_FALSE(HasFailure());
  // Report joins the task's final message with every error-level log line seen during the run.
  ASSERT_FALSE(batch.Failed()) << batch.Report();

  const fixtures::MediaFacts facts = fixtures::Inspect(output);
  // ok is false when the output could not be opened or probed; error says why.
  ASSERT_TRUE(facts.ok) << facts.error;
  PrintResult(expected, facts);
  const fixtures::StreamFacts* video = facts.First("video");
  // An empty Video column marks an audio entry, so any video stream in the output is a failure.
  if (expected.Video.empty()) {
    EXPECT_EQ(video, nullptr) << "an audio entry's output has no video";
  } else if (video == nullptr) {
    ADD_FAILURE() << "no video stream";
  } else {
    EXPECT_EQ(video->codec, expected.Video);
    // A zero in the table means the source's size; e.g. the AVI rows expect 576x324.
    EXPECT_EQ(video->width, expected.Width ? expected.Width : kSourceWidth);
    EXPECT_EQ(video->height, expected.Height ? expected.Height : kSourceHeight);
    EXPECT_EQ(RateText(video->frameRateNum, video->frameRateDen), expected.FrameRate);
    // Modern entries keep each picture's time, so the output's video starts where the source's
    // does instead of at 0.
    if (IsModernEntrySelected(lists)) {
      // Each picture keeps its own time: the source's first picture comes
      // late, so the cut holds that much less video.
      const double start = fixtures::Inspect(source).First("video")->firstTime;
      // Within 50 ms of the source's first picture; with a start of 0.2 s, the video must then
      // last about 9.8 s.
      EXPECT_NEAR(video->firstTime, start, 0.05);
      EXPECT_NEAR(video->Duration(), kSeconds - start, 0.5);
    } else {
      // Other entries restart the pictures at 0, so the video covers the whole 10 s.
      ExpectAboutTenSeconds(*video);
    }
  }
  const fixtures::StreamFacts* audio = facts.First("audio");
  // Every row names an audio codec, so no audio ends the case; the checks below dereference the
  // pointer.
  ASSERT_NE(audio, nullptr) << "no audio stream";
  EXPECT_EQ(audio->codec, ExpectedAudioCodec(expected));
  EXPECT_EQ(audio->sampleRate, expected.SampleRate);
  // Rows with 0 (the Apple TV and several iPod rows) accept whatever channel count the source
  // gives.
  if (expected.Channels) {
    EXPECT_EQ(audio->channels, expected.Channels);
  }
  ExpectAboutTenSeconds(*audio);
  // A peak above 0.01 rules out a silent track that would still pass the codec, rate and length
  // checks.
  EXPECT_GT(fixtures::AudioPeak(output), 0.01) << "the audio is not silent";
  // Exactly one audio stream; at most one video stream, so audio entries with none pass too.
  EXPECT_EQ(facts.Count("audio"), 1);
  EXPECT_LE(facts.Count("video"), 1);
}

// Each row of kExpected becomes a case, named through PrintTo from the entry's words.
INSTANTIATE_TEST_SUITE_P(EveryEntry, CatalogueConversion, ::testing::ValuesIn(kExpected));

// Keeps the table aligned with the catalogue: an entry added, removed, renamed or moved fails here
// instead of going untested or unmatched.
TEST(CatalogueConversionTable, NamesEveryEntryInOrder) {
  std::vector<std::string_view> table, catalogue;
  for (const Expected& expected : kExpected) table.push_back(expected.Entry);
  // Collected in catalogue order, so the comparison checks order as well as names and count.
  for (const TheAVCodec& entry : OutputFormatCatalogue()) catalogue.push_back(entry.DisplayName);
  EXPECT_EQ(table, catalogue);
}

}  // namespace
