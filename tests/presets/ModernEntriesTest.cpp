// The modern group of the output list: what accepting each entry leaves in
// the setting lists, what the translation makes of the choices, and the
// codec threads for one conversion or several.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Catalogue.h"
#include "FileOutputOptions.h"
#include "ModernEntries.h"

using namespace presets;

namespace {

using Items = std::vector<std::string>;

// Expected items of the video size list for every modern video entry, in list order; the first
// item is also the expected selection after accepting an entry.
const Items kSizes = {"Auto (Black Borders Cropped)",
                      "Original Video Size",
                      "128 x 96 (SQCIF)",
                      "160 x 120 (QVGA)",
                      "176 x 120",
                      "176 x 144 (QCIF)",
                      "192 x 144",
                      "208 x 176",
                      "220 x 176",
                      "240 x 180",
                      "320 x 200",
                      "320 x 240 (VGA)",
                      "352 x 240",
                      "352 x 288 (CIF)",
                      "480 x 272",
                      "480 x 360",
                      "480 x 480",
                      "480 x 576",
                      "624 x 352",
                      "640 x 352",
                      "640 x 480",
                      "704 x 576 (4CIF)",
                      "720 x 480",
                      "720 x 576",
                      "1280 x 720 (HD)"};
// Video bitrate, frame rate and audio bitrate item lists, shared across entries; kAb is checked
// against every row, including the audio-only one.
const Items kVb = {"Auto (Quality)", "250 Kbps",  "500 Kbps",  "750 Kbps", "1000 Kbps",
                   "1500 Kbps",      "2000 Kbps", "3000 Kbps", "5000 Kbps"};
const Items kFr = {"Auto",     "14.985 fps", "15.0 fps", "23.975 fps",
                   "25.0 fps", "29.97 fps",  "30.0 fps"};
const Items kAb = {"Auto",     "32 Kbps",  "48 Kbps",  "64 Kbps",  "96 Kbps",
                   "128 Kbps", "160 Kbps", "192 Kbps", "256 Kbps", "320 Kbps"};
// AAC offers more sample rates than Opus, so entries using Opus are expected to carry kOpusRates
// instead.
const Items kAacRates = {"Auto",     "8000 Hz",  "11025 Hz", "16000 Hz", "22050 Hz",
                         "24000 Hz", "32000 Hz", "44100 Hz", "48000 Hz"};
const Items kOpusRates = {"Auto", "8000 Hz", "12000 Hz", "16000 Hz", "24000 Hz", "48000 Hz"};

// One modern entry and everything accepting it should leave behind, checked by
// EachFillsItsListsWithQualityAndSourceDefaults.
struct ChoiceRow {
  std::string Entry;
  // Expected ItemIndex of the entry in ComboOutputFormat after it is selected.
  int Position;
  std::string Extension;
  // An empty Items value means the list must be empty and show empty text, as in the audio-only
  // row.
  Items VideoCodecs, Sizes, VideoBitrates, FrameRates, AudioCodecs, SampleRates;
};

// Positions 51 to 54 follow the separator at 50, which ClassicPositionsKeepTheirEntries checks.
const std::vector<ChoiceRow> kChoiceRows = {
    {"MP4 - H.264 / AAC Video (*.mp4)", 51, "MP4", {"H264"}, kSizes, kVb, kFr, {"aac"}, kAacRates},
    {"MKV - H.265 / Opus Video (*.mkv)",
     52,
     "MKV",
     {"H265"},
     kSizes,
     kVb,
     kFr,
     {"opus"},
     kOpusRates},
    {"WEBM - VP9 / Opus Video (*.webm)",
     53,
     "WEBM",
     {"VP9"},
     kSizes,
     kVb,
     kFr,
     {"opus"},
     kOpusRates},
    {"OPUS - Opus Audio (*.opus)", 54, "OPUS", {}, {}, {}, {}, {"opus"}, kOpusRates},
};

// Gives the empty string for an empty list, so an empty combo is expected to show no text.
std::string FirstOr(const Items& items) {
  return items.empty() ? std::string() : items.front();
}

// Checks both the full item list and that the first item is selected; the combo's Name is streamed
// so a failure shows which list differed.
void ExpectList(const TComboModel& list, const Items& items) {
  EXPECT_EQ(list.Items(), items) << list.Name();
  EXPECT_EQ(list.Text(), FirstOr(items)) << list.Name();
}

// Mono and 16:9 are picked before the entry is accepted, so the later checks for Stereo and
// Original prove that accepting an entry resets those lists.
TSettingLists Accepted(const std::string& entry) {
  TSettingLists lists;
  FillOutputFormatCombo(lists);
  lists.ComboAudioChannels.SelectText("Mono");
  lists.ComboAspectRatio.SelectText("16:9 (Wide Screen)");
  // SelectText returns false when the text is not among the items, so a misspelt entry fails here
  // and not later.
  EXPECT_TRUE(lists.ComboOutputFormat.SelectText(entry)) << entry;
  EXPECT_TRUE(SelectOutputFormat(lists)) << entry;
  return lists;
}

// Translates from the InitOutputOptions defaults, so any field the translation leaves alone keeps
// its initial value.
TOutputOptions Translated(const TSettingLists& lists) {
  TOutputOptions options;
  InitOutputOptions(options);
  EXPECT_TRUE(ApplyOutputFormat(lists, 0, options, {}));
  return options;
}

}  // namespace

// SCOPED_TRACE tags every failure with the entry text, because a single test walks all four rows.
TEST(ModernEntries, EachFillsItsListsWithQualityAndSourceDefaults) {
  for (const ChoiceRow& row : kChoiceRows) {
    SCOPED_TRACE(row.Entry);
    const TSettingLists lists = Accepted(row.Entry);
    EXPECT_EQ(lists.ComboOutputFormat.ItemIndex(), row.Position);
    EXPECT_EQ(lists.OutputExtension, row.Extension);
    ExpectList(lists.ComboVideoCodec, row.VideoCodecs);
    ExpectList(lists.ComboVideoSize, row.Sizes);
    ExpectList(lists.ComboVideoBitrate, row.VideoBitrates);
    ExpectList(lists.ComboVideoFramerate, row.FrameRates);
    ExpectList(lists.ComboAudioCodec, row.AudioCodecs);
    ExpectList(lists.ComboAudioBitrate, kAb);
    ExpectList(lists.ComboSamplingRate, row.SampleRates);
    EXPECT_EQ(lists.ComboAudioChannels.Text(), "Stereo");
    EXPECT_EQ(lists.ComboAspectRatio.Text(), "Original");
    EXPECT_EQ(lists.ComboLetterBox.Text(), "None");
  }
}

// The copy taken after the first accept must equal the lists after a second SelectOutputFormat, so
// repeating a selection may not change any list or choice.
TEST(ModernEntries, RunningAPresetTwiceEqualsOnce) {
  for (const ChoiceRow& row : kChoiceRows) {
    TSettingLists lists = Accepted(row.Entry);
    const TSettingLists once = lists;
    ASSERT_TRUE(SelectOutputFormat(lists));
    EXPECT_TRUE(lists == once) << row.Entry;
  }
}

TEST(ModernEntries, ClassicPositionsKeepTheirEntries) {
  // A stored index of 0..49 names the same item as before the modern group.
  TSettingLists lists;
  FillOutputFormatCombo(lists);
  const auto items = OutputFormatItems();
  // 55 items are 50 classic entries at 0..49, the separator at 50 and the four modern entries at
  // 51..54.
  ASSERT_EQ(items.size(), 55u);
  EXPECT_EQ(items[0], "AVI - Audio Video Interleave (*.avi)");
  EXPECT_EQ(items[7], "MP4 - MPEG4 Video (*.mp4)");
  EXPECT_EQ(items[49], "iRiver PMP100 (*.avi)");
  EXPECT_TRUE(IsSeparatorItem(items[50]));
  // Starting from 7, choosing the separator at 50 returns the previously accepted 7, while
  // choosing 51 returns 51.
  int accepted = 7;
  lists.ComboOutputFormat.Select(50);
  EXPECT_EQ(OutputFormatChanged(lists, accepted), 7);
  lists.ComboOutputFormat.Select(51);
  EXPECT_EQ(OutputFormatChanged(lists, accepted), 51);
}

// One translation case: the entry, the list picks made after accepting it, and the TOutputOptions
// fields expected from ApplyOutputFormat.
struct TranslateRow {
  std::string Name, Entry;
  // Each pair is a combo name, looked up with TSettingLists::Find, and the item text to select in
  // it.
  std::vector<std::pair<std::string, std::string>> Picks;  // list, item
  std::string VideoCodec, AudioCodec, FrameSize, FrameRate;
  int VideoSync, VideoBitrate, AudioBitrate, AudioSampleRate, AudioChannels;
  bool DisableVideo;
  std::string ExtOptions;
};

// In "mp4 chosen values", 1500 Kbps becomes 1500000, 29.97 fps becomes "30000/1001", 320 x 240
// (VGA) becomes "320x240" and Mono becomes 1; crf=23 is then gone from ExtOptions.
const std::vector<TranslateRow> kTranslateRows = {
    {"mp4 defaults",
     "MP4 - H.264 / AAC Video (*.mp4)",
     {},
     "libx264",
     "aac",
     "",
     "1000",
     0,
     -1,
     96000,
     -1,
     2,
     false,
     "crf=23\npreset=veryfast\nlevel=41"},
    {"mp4 chosen values",
     "MP4 - H.264 / AAC Video (*.mp4)",
     {{"ComboVideoBitrate", "1500 Kbps"},
      {"ComboVideoFramerate", "29.97 fps"},
      {"ComboVideoSize", "320 x 240 (VGA)"},
      {"ComboAudioBitrate", "64 Kbps"},
      {"ComboSamplingRate", "22050 Hz"},
      {"ComboAudioChannels", "Mono"}},
     "libx264",
     "aac",
     "320x240",
     "30000/1001",
     -1,
     1500000,
     64000,
     22050,
     1,
     false,
     "preset=veryfast\nlevel=41"},
    {"mp4 full picture",
     "MP4 - H.264 / AAC Video (*.mp4)",
     {{"ComboVideoSize", "Original Video Size"}, {"ComboAudioChannels", "Mono"}},
     "libx264",
     "aac",
     "",
     "1000",
     0,
     -1,
     48000,
     -1,
     1,
     false,
     "crf=23\npreset=veryfast\nlevel=41"},
    {"mkv defaults",
     "MKV - H.265 / Opus Video (*.mkv)",
     {},
     "libx265",
     "libopus",
     "",
     "1000",
     0,
     -1,
     96000,
     48000,
     2,
     false,
     "crf=28\npreset=faster"},
    {"webm defaults",
     "WEBM - VP9 / Opus Video (*.webm)",
     {},
     "libvpx-vp9",
     "libopus",
     "",
     "1000",
     0,
     -1,
     96000,
     48000,
     2,
     false,
     "crf=33\ndeadline=realtime\ncpu-used=5\nrow-mt=1"},
    {"opus defaults",
     "OPUS - Opus Audio (*.opus)",
     {},
     "",
     "libopus",
     "",
     "",
     -1,
     -1,
     96000,
     48000,
     2,
     true,
     ""},
    {"opus chosen rate",
     "OPUS - Opus Audio (*.opus)",
     {{"ComboSamplingRate", "16000 Hz"}, {"ComboAudioBitrate", "32 Kbps"}},
     "",
     "libopus",
     "",
     "",
     -1,
     -1,
     32000,
     16000,
     2,
     true,
     ""},
};

TEST(ModernEntries, TranslationsAsTabled) {
  for (const TranslateRow& row : kTranslateRows) {
    SCOPED_TRACE(row.Name);
    TSettingLists lists = Accepted(row.Entry);
    // ASSERT stops the case as soon as a pick's item is not in its list, so the later field checks
    // never run on the wrong choices.
    for (const auto& [list, item] : row.Picks) ASSERT_TRUE(lists.Find(list)->SelectText(item));
    const TOutputOptions o = Translated(lists);
    EXPECT_EQ(o.VideoCodec, row.VideoCodec);
    EXPECT_EQ(o.AudioCodec, row.AudioCodec);
    EXPECT_EQ(o.FrameSize, row.FrameSize);
    EXPECT_EQ(o.FrameRate, row.FrameRate);
    EXPECT_EQ(o.VideoSync, row.VideoSync);
    EXPECT_EQ(o.VideoBitrate, row.VideoBitrate);
    EXPECT_EQ(o.AudioBitrate, row.AudioBitrate);
    EXPECT_EQ(o.AudioSampleRate, row.AudioSampleRate);
    EXPECT_EQ(o.AudioChannels, row.AudioChannels);
    EXPECT_EQ(o.DisableVideo, row.DisableVideo);
    EXPECT_EQ(o.ExtOptions, row.ExtOptions);
  }
}

// ApplyCodecThreads appends its codec option as a new ExtOptions line after the existing "crf=20",
// or leaves ExtOptions as it was.
TEST(ModernEntries, EncodersUseTheCoresOnlyWhenOneConversionRuns) {
  struct Case {
    std::string Encoder;
    int AtOnce;
    std::string Added;
  };
  // x264 and VP9 get their option only when one conversion runs at a time, x265 only when more
  // than one runs, and mpeg4 gets nothing.
  const Case cases[] = {
      {"libx264", 1, "x264-params=threads=auto"},
      {"libx264", 2, ""},
      {"libx265", 1, ""},
      {"libx265", 2, "x265-params=pools=1:frame-threads=1"},
      {"libvpx-vp9", 1, "vthreads=0"},
      {"libvpx-vp9", 3, ""},
      {"mpeg4", 1, ""},
  };
  const TSettingLists modern = Accepted("MP4 - H.264 / AAC Video (*.mp4)");
  for (const Case& c : cases) {
    TOutputOptions options;
    InitOutputOptions(options);
    options.VideoCodec = c.Encoder;
    options.ExtOptions = "crf=20";
    ApplyCodecThreads(modern, c.AtOnce, options);
    EXPECT_EQ(options.ExtOptions, c.Added.empty() ? "crf=20" : "crf=20\n" + c.Added)
        << c.Encoder << " " << c.AtOnce;
  }
  // A classic entry's H.264 keeps one thread per codec as before.
  const TSettingLists classic = Accepted("PS3 Video (*.mp4)");
  // The same libx264 with one conversion gets nothing under the classic entry, so the addition
  // depends on the accepted entry and not only on the encoder.
  TOutputOptions options;
  InitOutputOptions(options);
  options.VideoCodec = "libx264";
  ApplyCodecThreads(classic, 1, options);
  EXPECT_EQ(options.ExtOptions, "");
}

// BuildFileOutputOptions reads the source's audio rate and bitrate from TSourceFacts; 0 for both
// stands for an unknown source.
TEST(ModernEntries, AutoAudioFitsTheSourceAndKeepsItsRateWhereTheEncoderTakesIt) {
  struct Case {
    std::string Name, Entry;
    std::vector<std::pair<std::string, std::string>> Picks;
    int SourceRate, SourceBitrate;
    int AudioBitrate, AudioSampleRate;
  };
  // From the 12403 bit/s source, AAC is expected to give 32000 and Opus 25000; the classic entry
  // gives 128000 and 44100 whatever the source is.
  const Case cases[] = {
      // A 12 kbit/s RealAudio track at 11025 Hz: AAC keeps the rate, Opus
      // cannot and takes 48000; both get a rate near twice the source's.
      {"aac low source", "MP4 - H.264 / AAC Video (*.mp4)", {}, 11025, 12403, 32000, -1},
      {"opus low source", "MKV - H.265 / Opus Video (*.mkv)", {}, 11025, 12403, 25000, 48000},
      {"opus rich source", "WEBM - VP9 / Opus Video (*.webm)", {}, 24000, 256000, 96000, 24000},
      {"opus mono unknown source",
       "OPUS - Opus Audio (*.opus)",
       {{"ComboAudioChannels", "Mono"}},
       0,
       0,
       48000,
       48000},
      {"chosen values stay",
       "MKV - H.265 / Opus Video (*.mkv)",
       {{"ComboAudioBitrate", "64 Kbps"}, {"ComboSamplingRate", "16000 Hz"}},
       24000,
       12403,
       64000,
       16000},
      {"classic entry untouched", "MP4 - MPEG4 Video (*.mp4)", {}, 11025, 12403, 128000, 44100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TSettingLists lists = Accepted(c.Entry);
    for (const auto& [list, item] : c.Picks) ASSERT_TRUE(lists.Find(list)->SelectText(item));
    TSourceFacts source;
    source.AudioSampleRate = c.SourceRate;
    source.AudioBitrate = c.SourceBitrate;
    TOutputOptions options;
    // Unlike Translated, options is not run through InitOutputOptions first; the builder fills it
    // from the lists and the source facts.
    BuildFileOutputOptions(lists, 0, 256, source, TCapsQuery{}, options);
    EXPECT_EQ(options.AudioBitrate, c.AudioBitrate);
    EXPECT_EQ(options.AudioSampleRate, c.AudioSampleRate);
  }
}

// Border detection must run exactly once for a modern video entry left on its first size item, and
// never for a chosen size, a classic entry or audio only.
TEST(ModernEntries, BlackBordersAreCroppedOnlyWhenTheSizeChoiceAsksForIt) {
  struct Case {
    std::string Name, Entry, Size;
    TBorders Found;
    int Top, Bottom, Left, Right;
    std::string Aspect;
    int Detections;
  };
  const Case cases[] = {
      {"bars above and below",
       "MP4 - H.264 / AAC Video (*.mp4)",
       "",
       {35, 36, 2, 0},
       34,
       36,
       2,
       0,
       "2.2598",
       1},
      {"bars beside",
       "WEBM - VP9 / Opus Video (*.webm)",
       "",
       {0, 0, 72, 72},
       0,
       0,
       72,
       72,
       "1.3333",
       1},
      {"no bars", "MKV - H.265 / Opus Video (*.mkv)", "", {}, -1, -1, -1, -1, "1.7778", 1},
      {"full picture chosen",
       "MP4 - H.264 / AAC Video (*.mp4)",
       "Original Video Size",
       {36, 36, 0, 0},
       -1,
       -1,
       -1,
       -1,
       "1.7778",
       0},
      {"a size chosen",
       "MP4 - H.264 / AAC Video (*.mp4)",
       "640 x 480",
       {36, 36, 0, 0},
       -1,
       -1,
       -1,
       -1,
       "1.7778",
       0},
      {"classic entry",
       "MP4 - MPEG4 Video (*.mp4)",
       "",
       {36, 36, 0, 0},
       -1,
       -1,
       -1,
       -1,
       "1.7778",
       0},
      {"audio only", "OPUS - Opus Audio (*.opus)", "", {36, 36, 0, 0}, -1, -1, -1, -1, "1.7778", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TSettingLists lists = Accepted(c.Entry);
    if (!c.Size.empty()) {
      ASSERT_TRUE(lists.ComboVideoSize.SelectText(c.Size));
    }
    int detections = 0;
    TSourceFacts source;
    // The size cell and the width and height describe the same 576x324 picture, which each case's
    // expected aspect is measured against.
    source.VideoSizeCell = "576x324";
    source.Width = 576;
    source.Height = 324;
    // The lambda captures detections and c by reference, counts every call the builder makes, and
    // returns this case's borders.
    source.DetectBorders = [&] {
      ++detections;
      return c.Found;
    };
    TOutputOptions options;
    BuildFileOutputOptions(lists, 0, 256, source, TCapsQuery{}, options);
    EXPECT_EQ(detections, c.Detections);
    EXPECT_EQ(options.CropTop, c.Top);
    EXPECT_EQ(options.CropBottom, c.Bottom);
    EXPECT_EQ(options.CropLeft, c.Left);
    EXPECT_EQ(options.CropRight, c.Right);
    // The aspect follows the cropped picture: (576-2-0)/(324-34-36) = 574/254 ≈ 2.2598, and
    // (576-72-72)/324 = 432/324 ≈ 1.3333, while an uncropped 576/324 gives 1.7778.
    EXPECT_EQ(options.AspectRatio, c.Aspect);
  }
}
