// Fitting chosen values to what the encoders take, against a made-up set of
// encoder capabilities shaped like the Debian build's: what is changed, to
// what, the line that says so, and that working values stay untouched.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "EncoderFit.h"
#include "FileOutputOptions.h"

using namespace presets;

namespace {

// Capability lists as the libraries report them (mpeg1video lists the
// unofficial rates too; libopencore_amrnb and wmav2 list no rates).
TEncoderCaps Caps(const std::string& codec, std::vector<int> rates = {},
                  std::vector<int> channels = {}, std::vector<TFrameRateValue> fps = {},
                  int multiple = 2) {
  // Empty rate, channel and frame-rate lists give the fitter nothing to check against.
  // WidthMultiple and HeightMultiple always get the same value, 2 unless stated.
  TEncoderCaps caps;
  caps.CodecName = codec;
  caps.SampleRates = std::move(rates);
  caps.ChannelCounts = std::move(channels);
  caps.FrameRates = std::move(fps);
  caps.WidthMultiple = caps.HeightMultiple = multiple;
  return caps;
}

// Keyed by the library encoder name that Query is asked for. CodecName is the shorter name the
// messages quote, for example "mp3" for libmp3lame. Only rawvideo has multiple 1, which lets odd
// sizes through.
const std::map<std::string, TEncoderCaps> kLibrary = {
    {"libmp3lame",
     Caps("mp3", {44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000}, {1, 2})},
    {"mp2", Caps("mp2", {44100, 48000, 32000, 22050, 24000, 16000}, {1, 2})},
    {"ac3", Caps("ac3", {48000, 44100, 32000}, {1, 2, 3, 4, 5, 6})},
    {"aac", Caps("aac", {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000,
                         11025, 8000, 7350})},
    {"libopencore_amrnb", Caps("amr_nb")},
    {"wmav2", Caps("wmav2")},
    {"libvorbis", Caps("vorbis")},
    {"pcm_s16le", Caps("pcm_s16le")},
    {"mpeg1video", Caps("mpeg1video", {}, {},
                        {{24000, 1001},
                         {24, 1},
                         {25, 1},
                         {30000, 1001},
                         {30, 1},
                         {50, 1},
                         {60000, 1001},
                         {60, 1},
                         {15, 1},
                         {5, 1},
                         {10, 1},
                         {12, 1}})},
    {"mpeg4", Caps("mpeg4")},
    {"h263", Caps("h263")},
    {"rv10", Caps("rv10")},
    {"rawvideo", Caps("rawvideo", {}, {}, {}, 1)},
};

// Looks a name up in kLibrary in the TCapsQuery shape. An unknown name returns false and leaves
// caps as it was.
bool Query(const std::string& name, TEncoderCaps& caps) {
  const auto found = kLibrary.find(name);
  if (found == kLibrary.end()) return false;
  caps = found->second;
  return true;
}

// One fitting case: the record given, the source facts, the values expected afterwards and the
// exact messages.
struct FitCase {
  const char* What;
  TOutputOptions Asked;
  TFitSource Source;
  // Expected values after fitting.
  int SampleRate, Channels;
  const char* FrameRate;
  const char* FrameSize;
  // Messages are compared as a whole vector, so wording and order both count.
  std::vector<std::string> Lines;
};

// Starts from InitOutputOptions, so only the audio fields set here differ from the defaults.
TOutputOptions Audio(const char* codec, int rate, int channels) {
  TOutputOptions o;
  InitOutputOptions(o);
  o.AudioCodec = codec;
  o.AudioSampleRate = rate;
  o.AudioChannels = channels;
  return o;
}

// The bitrate is in bit/s; 40000 appears in messages as 40 kbit/s.
TOutputOptions AudioAt(const char* codec, int rate, int channels, int bitrate) {
  TOutputOptions o = Audio(codec, rate, channels);
  o.AudioBitrate = bitrate;
  return o;
}

// The rate is text as the options hold it ("15.0", "15000/1001", or "" to keep the source rate).
// The size is "WxH", or "" to keep the source size.
TOutputOptions Video(const char* codec, const char* rate, const char* size) {
  TOutputOptions o;
  InitOutputOptions(o);
  o.VideoCodec = codec;
  o.FrameRate = rate;
  o.FrameSize = size;
  return o;
}

// Width, height and frames per second of the source; an empty size is reported as 240x176 from
// kSource15.
const TFitSource kSource15{240, 176, 15};
const TFitSource kSource12{160, 112, 12};

TEST(EncoderFit, NearestSupportedValueWithOneLineEach) {
  // The nearest listed rate wins: 54000 Hz is 6000 from 48000, and 22050 Hz for ac3 is 9950 from
  // 32000 against 22050 from 44100. Below the lowest listed rate, the lowest is used. Rates are
  // fitted before channels and bit rates, and a bit rate is judged at the fitted rate: mp2 at 8000
  // Hz becomes 16000 Hz, where 320 kbit/s is cut to 160. Vorbis limits depend on rate and
  // channels, so 32 kbit/s fails in stereo but passes in mono.
  const FitCase kCases[] = {
      {"rate above every mp3 rate",
       Audio("libmp3lame", 54000, 2),
       {},
       48000,
       2,
       "",
       "",
       {"sample rate 54000 Hz is not supported by mp3: using 48000 Hz"}},
      {"96 kHz mp3",
       Audio("libmp3lame", 96000, 1),
       {},
       48000,
       1,
       "",
       "",
       {"sample rate 96000 Hz is not supported by mp3: using 48000 Hz"}},
      {"8 kHz mp2",
       Audio("mp2", 8000, 2),
       {},
       16000,
       2,
       "",
       "",
       {"sample rate 8000 Hz is not supported by mp2: using 16000 Hz"}},
      {"22050 Hz ac3",
       Audio("ac3", 22050, 2),
       {},
       32000,
       2,
       "",
       "",
       {"sample rate 22050 Hz is not supported by ac3: using 32000 Hz"}},
      {"AMR-NB takes 8000 Hz mono only",
       Audio("libopencore_amrnb", 16000, 2),
       {},
       8000,
       1,
       "",
       "",
       {"sample rate 16000 Hz is not supported by amr_nb: using 8000 Hz",
        "channel count 2 is not supported by amr_nb: using 1"}},
      {"wmav2 above 48 kHz",
       Audio("wmav2", 96000, 2),
       {},
       48000,
       2,
       "",
       "",
       {"sample rate 96000 Hz is not supported by wmav2: using 48000 Hz"}},
      {"40 kbit/s mp2 at 44.1 kHz",
       AudioAt("mp2", 44100, 2, 40000),
       {},
       44100,
       2,
       "",
       "",
       {"bit rate 40 kbit/s at 44100 Hz is not supported by mp2: using 48 kbit/s"}},
      {"40 kbit/s mp2 at 22.05 kHz works",
       AudioAt("mp2", 22050, 2, 40000),
       {},
       22050,
       2,
       "",
       "",
       {}},
      {"320 kbit/s mp2 after the rate is fitted to 16 kHz",
       AudioAt("mp2", 8000, 1, 320000),
       {},
       16000,
       1,
       "",
       "",
       {"sample rate 8000 Hz is not supported by mp2: using 16000 Hz",
        "bit rate 320 kbit/s at 16000 Hz is not supported by mp2: using 160 kbit/s"}},
      {"32 kbit/s stereo Vorbis at 48 kHz",
       AudioAt("libvorbis", 48000, 2, 32000),
       {},
       48000,
       2,
       "",
       "",
       {"bit rate 32 kbit/s at 48000 Hz is not supported by vorbis: using 45 kbit/s"}},
      {"160 kbit/s stereo Vorbis at 54 kHz",
       AudioAt("libvorbis", 54000, 2, 160000),
       {},
       48000,
       2,
       "",
       "",
       {"sample rate 54000 Hz is not supported by vorbis: using 48000 Hz"}},
      {"160 kbit/s stereo Vorbis at 8 kHz",
       AudioAt("libvorbis", 8000, 2, 160000),
       {},
       8000,
       2,
       "",
       "",
       {"bit rate 160 kbit/s at 8000 Hz is not supported by vorbis: using 84 kbit/s"}},
      {"32 kbit/s mono Vorbis at 48 kHz works",
       AudioAt("libvorbis", 48000, 1, 32000),
       {},
       48000,
       1,
       "",
       "",
       {}},
      {"aac at 96 kHz works", Audio("aac", 96000, 2), {}, 96000, 2, "", "", {}},
      {"pcm takes any rate", Audio("pcm_s16le", 54000, 2), {}, 54000, 2, "", "", {}},
      {"MPEG-1 at 15 fps",
       Video("mpeg1video", "15.0", "320x240"),
       kSource15,
       0,
       0,
       "24000/1001",
       "320x240",
       {"frame rate 15 fps is not supported by mpeg1video: using 23.976 fps"}},
      {"MPEG-1 at 14.985 fps",
       Video("mpeg1video", "15000/1001", "320x240"),
       kSource15,
       0,
       0,
       "24000/1001",
       "320x240",
       {"frame rate 14.985 fps is not supported by mpeg1video: using 23.976 fps"}},
      {"MPEG-1 Auto on a 12 fps source",
       Video("mpeg1video", "", "320x240"),
       kSource12,
       0,
       0,
       "24000/1001",
       "320x240",
       {"frame rate 12 fps is not supported by mpeg1video: using 23.976 fps"}},
      {"MPEG-1 Auto on a 25 fps source",
       Video("mpeg1video", "", "320x240"),
       {320, 240, 25},
       0,
       0,
       "",
       "320x240",
       {}},
      {"MPEG-1 at 29.97 fps",
       Video("mpeg1video", "30000/1001", ""),
       kSource15,
       0,
       0,
       "30000/1001",
       "",
       {}},
      {"H.263 at 320x240",
       Video("h263", "", "320x240"),
       kSource15,
       0,
       0,
       "",
       "352x288",
       {"frame size 320x240 is not supported by h263: using 352x288"}},
      {"H.263 at 208x176",
       Video("h263", "", "208x176"),
       kSource15,
       0,
       0,
       "",
       "176x144",
       {"frame size 208x176 is not supported by h263: using 176x144"}},
      {"H.263 keeping a 240x176 source",
       Video("h263", "", ""),
       kSource15,
       0,
       0,
       "",
       "176x144",
       {"frame size 240x176 is not supported by h263: using 176x144"}},
      {"H.263 at QCIF works", Video("h263", "", "176x144"), kSource15, 0, 0, "", "176x144", {}},
      {"RealVideo 1 in sixteens",
       Video("rv10", "", "240x180"),
       kSource15,
       0,
       0,
       "",
       "240x176",
       {"frame size 240x180 is not supported by rv10: using 240x176"}},
      {"RealVideo 1 at 176x120",
       Video("rv10", "", "176x120"),
       kSource15,
       0,
       0,
       "",
       "176x128",
       {"frame size 176x120 is not supported by rv10: using 176x128"}},
      {"4:2:0 needs even sizes",
       Video("mpeg4", "", ""),
       {175, 143, 15},
       0,
       0,
       "",
       "176x144",
       {"frame size 175x143 is not supported by mpeg4: using 176x144"}},
      {"raw video takes odd sizes", Video("rawvideo", "", ""), {175, 143, 15}, 0, 0, "", "", {}},
      {"mpeg4 takes any rate",
       Video("mpeg4", "11", "176x144"),
       kSource15,
       0,
       0,
       "11",
       "176x144",
       {}},
  };
  // Audio values are checked only for cases with an audio codec, video values only for cases with
  // a video codec.
  for (const FitCase& c : kCases) {
    TOutputOptions options = c.Asked;
    // Although mpeg1video lists 15/1, both 15 and 14.985 fps become 24000/1001, stored as a
    // fraction but shown as 23.976. An empty rate uses the source rate and stays empty if that
    // rate works. h263 moves 320x240 to 352x288 and 208x176 to 176x144, rv10 rounds to sixteens
    // (180 down to 176, 120 up to 128), and mpeg4 rounds 175x143 up to 176x144.
    const std::vector<std::string> lines = FitToEncoders(options, c.Source, Query);
    EXPECT_EQ(lines, c.Lines) << c.What;
    if (!c.Asked.AudioCodec.empty()) {
      EXPECT_EQ(options.AudioSampleRate, c.SampleRate) << c.What;
      EXPECT_EQ(options.AudioChannels, c.Channels) << c.What;
    }
    if (!c.Asked.VideoCodec.empty()) {
      EXPECT_EQ(options.FrameRate, c.FrameRate) << c.What;
      EXPECT_EQ(options.FrameSize, c.FrameSize) << c.What;
    }
  }
}

TEST(EncoderFit, SwitchedOffStreamsAndUnknownSourcesAreLeftAlone) {
  // With DisableAudio set, the audio fields are not judged, so the unsupported 54000 Hz stays.
  TOutputOptions options = Audio("libmp3lame", 54000, 2);
  options.DisableAudio = true;
  EXPECT_TRUE(FitToEncoders(options, {}, Query).empty());
  EXPECT_EQ(options.AudioSampleRate, 54000);

  // The same variable is reused, now for video, with the video stream off: nothing is fitted.
  options = Video("h263", "", "");
  options.DisableVideo = true;
  EXPECT_TRUE(FitToEncoders(options, kSource15, Query).empty());
  options.DisableVideo = false;
  // With video on but an empty size and rate and no source facts, there is nothing to judge, so
  // nothing changes.
  EXPECT_TRUE(FitToEncoders(options, {}, Query).empty()) << "source size and rate not known";
  EXPECT_EQ(options.FrameSize, "");
}

TEST(EncoderFit, WithoutTheLibrariesOnlyTheUnlistedLimitsApply) {
  // With no query function at all, the mpeg1video 15 fps rule still applies, so that limit does
  // not depend on the capability list.
  TOutputOptions options = Video("mpeg1video", "15", "320x240");
  EXPECT_EQ(FitToEncoders(options, {}, {}).size(), 1u);
  EXPECT_EQ(options.FrameRate, "24000/1001");
  // The mp3 rate limit comes only from the capability list, so without it 54000 Hz passes.
  options = Audio("libmp3lame", 54000, 2);
  EXPECT_TRUE(FitToEncoders(options, {}, {}).empty());
  EXPECT_EQ(options.AudioSampleRate, 54000);
}

// Through the batch drivers' function: the record of a chosen entry is fitted
// after its translation, and the letterbox works on the fitted size.
TEST(EncoderFit, BuildFileOutputOptionsFitsBeforeTheAspectAndLetterbox) {
  TSettingLists lists;
  FillOutputFormatCombo(lists);
  // 3GP is accepted first so the later settings pick from the lists it fills.
  ASSERT_TRUE(lists.ComboOutputFormat.SelectText("3GP - Mobile Video Format (*.3gp)"));
  ASSERT_TRUE(SelectOutputFormat(lists));
  std::string error;
  ASSERT_TRUE(SelectSetting(lists, "ComboVideoCodec", "H263", error)) << error;
  ASSERT_TRUE(SelectSetting(lists, "ComboVideoSize", "320 x 240 (VGA)", error)) << error;
  // The entry's rate list reads "bps", so the setting must be chosen by that exact text.
  ASSERT_TRUE(SelectSetting(lists, "ComboSamplingRate", "16000 bps", error)) << error;
  ASSERT_TRUE(SelectSetting(lists, "ComboLetterBox", "LetterBox", error)) << error;
  // A 16:9 source at 15 fps. Its shape matters for the letterbox, while the size is fitted from
  // the explicit choice.
  TSourceFacts source;
  source.VideoSizeCell = "320x180";
  source.Width = 320;
  source.Height = 180;
  source.FrameRate = 15;
  TOutputOptions options;
  // The list texts are translated to encoder names (amr_nb to libopencore_amrnb, H263 to h263)
  // before fitting, and the messages quote the short codec names.
  const std::vector<std::string> lines =
      BuildFileOutputOptions(lists, 0, 256, source, Query, options);
  // No channel message appears because 3GP already selects Mono; the rate line comes before the
  // size line.
  const std::vector<std::string> expected = {
      "sample rate 16000 Hz is not supported by amr_nb: using 8000 Hz",
      "frame size 320x240 is not supported by h263: using 352x288"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(options.AudioCodec, "libopencore_amrnb");
  EXPECT_EQ(options.AudioSampleRate, 8000);
  EXPECT_EQ(options.VideoCodec, "h263");
  // The 16:9 picture sits boxed inside the 352x288 frame.
  EXPECT_EQ(options.FrameSize, "352x198");
  // 352 × 9 / 16 = 198 rows of picture leave 288 − 198 = 90 rows of padding, split between top and
  // bottom.
  EXPECT_EQ(options.PadTop + options.PadBottom, 90);
}

TEST(EncoderFit, AStandInOfAnotherCodecIsSaid) {
  TSettingLists lists;
  FillOutputFormatCombo(lists);
  ASSERT_TRUE(lists.ComboOutputFormat.SelectText("BlackBerry 3GP Video (*.3gp)"));
  ASSERT_TRUE(SelectOutputFormat(lists));
  // A query that fails only for libopencore_amrnb, as if that encoder were absent.
  const TCapsQuery withoutAmr = [](const std::string& name, TEncoderCaps& caps) {
    return name != "libopencore_amrnb" && Query(name, caps);
  };
  TOutputOptions options;
  const std::vector<std::string> lines =
      BuildFileOutputOptions(lists, 0, 256, TSourceFacts{}, withoutAmr, options);
  ASSERT_FALSE(lines.empty());
  // The replacement codec is reported first, before any other fitting message.
  EXPECT_EQ(lines.front(), "no amr_nb encoder (libamr_nb) in the libraries: using aac");
  EXPECT_EQ(options.AudioCodec, "aac");
  // The rate stays at 8000 Hz because aac lists 8000.
  EXPECT_EQ(options.AudioSampleRate, 8000);

  // The same options object is reused; the record is rebuilt from the lists, so the codec returns
  // to libopencore_amrnb once that encoder is found.
  EXPECT_TRUE(BuildFileOutputOptions(lists, 0, 256, TSourceFacts{}, Query, options).empty())
      << "the entry's defaults need nothing fitted";
  EXPECT_EQ(options.AudioCodec, "libopencore_amrnb");
}

}  // namespace
