/*
 * Builds the setting lists of the modern output entries and turns the chosen items back into
 * output options. ModernVideoChoices and OpusAudioChoices pick item tables per variant.
 * TranslateModernSettings reads the selected texts through WriteVideo and WriteAudio, maps item
 * names to encoder names through the pair tables, and appends each encoder's settings to
 * ExtOptions as newline-separated lines. ApplyModernSourceFacts then refines that result once the
 * source is known: thread lines, the "Auto" audio bit rate and the "Auto" sample rate. It finds
 * its rows by options.VideoCodec and options.AudioCodec, so it must run after translation.
 */
#include "ModernEntries.h"

#include <algorithm>
#include <cmath>

#include "Catalogue.h"
#include "ChoiceLists.h"
#include "Translate.h"

namespace presets {
namespace {

using namespace edits;

// kCroppedSizeItem heads the list and is what Refill is given with it; WriteVideo turns it into an
// empty FrameSize rather than a size.
constexpr std::string_view kSizes[] = {
    kCroppedSizeItem, "Original Video Size", "128 x 96 (SQCIF)", "160 x 120 (QVGA)",
    "176 x 120",      "176 x 144 (QCIF)",    "192 x 144",        "208 x 176",
    "220 x 176",      "240 x 180",           "320 x 200",        "320 x 240 (VGA)",
    "352 x 240",      "352 x 288 (CIF)",     "480 x 272",        "480 x 360",
    "480 x 480",      "480 x 576",           "624 x 352",        "640 x 352",
    "640 x 480",      "704 x 576 (4CIF)",    "720 x 480",        "720 x 576",
    "1280 x 720 (HD)"};

// The first item means constant quality: WriteVideo then leaves VideoBitrate untouched and appends
// the encoder's Quality line instead.
constexpr std::string_view kVideoBitrates[] = {kQualityBitrateItem, "250 Kbps",  "500 Kbps",
                                               "750 Kbps",          "1000 Kbps", "1500 Kbps",
                                               "2000 Kbps",         "3000 Kbps", "5000 Kbps"};

// "Auto" is resolved by AutoAudioBitrate; every other item goes through KbpsValue, e.g. "128 Kbps"
// gives 128000.
constexpr std::string_view kAudioBitrates[] = {"Auto",     "32 Kbps",  "48 Kbps",  "64 Kbps",
                                               "96 Kbps",  "128 Kbps", "160 Kbps", "192 Kbps",
                                               "256 Kbps", "320 Kbps"};

// Sample rate items per audio codec; "Auto" is handled by WriteAudio and ApplyModernSourceFacts,
// other items are read as the number before the blank.
constexpr std::string_view kAacRates[] = {"Auto",     "8000 Hz",  "11025 Hz",
                                          "16000 Hz", "22050 Hz", "24000 Hz",
                                          "32000 Hz", "44100 Hz", "48000 Hz"};
constexpr std::string_view kOpusRates[] = {"Auto",     "8000 Hz",  "12000 Hz",
                                           "16000 Hz", "24000 Hz", "48000 Hz"};

// One-item codec lists; each text must equal an Item in kVideoEncoders or kAudioEncoders, or
// EncoderOf yields an empty codec.
constexpr std::string_view kH264[] = {"H264"};
constexpr std::string_view kH265[] = {"H265"};
constexpr std::string_view kVp9[] = {"VP9"};
constexpr std::string_view kAac[] = {"aac"};
constexpr std::string_view kOpus[] = {"opus"};

// Maps a list item's text to the encoder name written into the options.
struct TNamePair {
  std::string_view Item, Encoder;
};
constexpr TNamePair kVideoEncoders[] = {
    {"H264", "libx264"}, {"H265", "libx265"}, {"VP9", "libvpx-vp9"}};
constexpr TNamePair kAudioEncoders[] = {{"aac", "aac"}, {"opus", "libopus"}};

// Per video encoder: the constant-quality setting, the speed settings (for
// H.264 also the level: on the millisecond clock x264 would take the clock
// for the frame rate and claim level 5), and the thread settings for one
// conversion at a time and for several.
struct TVideoEncoder {
  // Matched by Row against options.VideoCodec, so it must equal an Encoder in kVideoEncoders.
  std::string_view Name;
  // Each holds one or more name=value lines joined by '\n'; an empty one makes AddLines add
  // nothing.
  std::string_view Quality, Settings, AllCores, OneThread;
};
constexpr TVideoEncoder kVideoSettings[] = {
    {"libx264", "crf=23", "preset=veryfast\nlevel=41", "x264-params=threads=auto", ""},
    {"libx265", "crf=28", "preset=faster", "", "x265-params=pools=1:frame-threads=1"},
    {"libvpx-vp9", "crf=33", "deadline=realtime\ncpu-used=5\nrow-mt=1", "vthreads=0", ""},
};

// Per audio encoder: the "Auto" bit rate per channel and its floor, the
// sample rates it takes (none listed: any), and the one "Auto" stands for
// when the source's is not among them (0: the source's, which the engine
// keeps).
struct TAudioEncoder {
  std::string_view Name;
  // In bit/s per channel; AutoAudioBitrate multiplies both by the channel count, taken as at least
  // 1.
  int BitratePerChannel, FloorPerChannel;
  // ApplyModernSourceFacts copies the source rate only when it is in this span, so with an empty
  // span it copies nothing and AutoSampleRate alone decides.
  std::span<const int> Rates;
  int AutoSampleRate;
};
constexpr int kOpusSampleRates[] = {8000, 12000, 16000, 24000, 48000};
// aac: "Auto" leaves AudioSampleRate untouched; libopus: "Auto" gives 48000 unless the source's
// rate is one of kOpusSampleRates.
constexpr TAudioEncoder kAudioSettings[] = {{"aac", 48000, 16000, {}, 0},
                                            {"libopus", 48000, 12000, kOpusSampleRates, 48000}};

// The source's own picture times: a millisecond clock, on which every
// decoded picture is emitted once at its own time.
constexpr std::string_view kSourceFrameClock = "1000";
// Compared by plain equality with OutputExtension, so only this exact upper-case text disables
// video.
constexpr std::string_view kAudioOnlyExtensions[] = {"OPUS"};

// Linear search returning the first row with that name, or nullptr, which every caller reads as
// "no settings for this encoder".
template <typename T, size_t N>
const T* Row(const T (&rows)[N], std::string_view name) {
  for (const T& row : rows)
    if (row.Name == name) return &row;
  return nullptr;
}

// An unknown or empty item gives an empty encoder name.
template <size_t N>
std::string EncoderOf(const TNamePair (&pairs)[N], std::string_view item) {
  for (const TNamePair& pair : pairs)
    if (pair.Item == item) return std::string(pair.Encoder);
  return {};
}

// Inserts '\n' only when the existing text doesn't already end in one: "crf=23" then
// "preset=faster" gives "crf=23\npreset=faster".
void AddLines(TOutputOptions& options, std::string_view lines) {
  if (lines.empty()) return;
  if (!options.ExtOptions.empty() && options.ExtOptions.back() != '\n') options.ExtOptions += '\n';
  options.ExtOptions += lines;
}

// Kbps items carry "000"; "Auto" or nothing gives 0.
int KbpsValue(std::string_view text) {
  // Appending "000" turns kbit/s into bit/s: "500 Kbps" gives 500000.
  const std::string value = ValueBeforeBlank(text);
  return value.empty() ? 0 : StrToInt(value + "000");
}

void WriteVideo(const TSettingLists& lists, TOutputOptions& options) {
  options.VideoCodec = EncoderOf(kVideoEncoders, lists.ComboVideoCodec.Text());
  const std::string size = lists.ComboVideoSize.Text();
  options.FrameSize = size == kCroppedSizeItem ? std::string() : FrameSizeChoice(size);
  const std::string rate = lists.ComboVideoFramerate.Text();
  // "Auto" writes the millisecond clock as the rate and sets VideoSync to 0; any other item goes
  // through FrameRateFromText and leaves VideoSync as it was.
  options.FrameRate = rate == "Auto" ? std::string(kSourceFrameClock) : FrameRateFromText(rate);
  if (rate == "Auto") options.VideoSync = 0;
  const TVideoEncoder* encoder = Row(kVideoSettings, options.VideoCodec);
  const bool quality = lists.ComboVideoBitrate.Text() == kQualityBitrateItem;
  if (!quality) options.VideoBitrate = KbpsValue(lists.ComboVideoBitrate.Text());
  // The bit rate is already written, so an unknown encoder still gets it, only without ExtOptions
  // lines.
  if (!encoder) return;
  if (quality) AddLines(options, encoder->Quality);
  // Quality precedes Settings: libx264 in quality mode gives "crf=23\npreset=veryfast\nlevel=41".
  AddLines(options, encoder->Settings);
}

void WriteAudio(const TSettingLists& lists, TOutputOptions& options) {
  options.AudioCodec = EncoderOf(kAudioEncoders, lists.ComboAudioCodec.Text());
  // Only "Mono" gives 1; any other text, empty included, gives 2.
  options.AudioChannels = lists.ComboAudioChannels.Text() == "Mono" ? 1 : 2;
  const std::string bitrate = lists.ComboAudioBitrate.Text();
  // No source bit rate is known yet, so this is the usual rate (aac stereo: 96000);
  // ApplyModernSourceFacts may refit it.
  options.AudioBitrate = bitrate == "Auto"
                             ? AutoAudioBitrate(options.AudioCodec, options.AudioChannels)
                             : KbpsValue(bitrate);
  const std::string rate = lists.ComboSamplingRate.Text();
  const TAudioEncoder* encoder = Row(kAudioSettings, options.AudioCodec);
  // A listed rate is parsed; "Auto" takes the encoder's AutoSampleRate only when positive,
  // otherwise the field keeps its value.
  if (rate != "Auto")
    options.AudioSampleRate = StrToInt(ValueBeforeBlank(rate));
  else if (encoder && encoder->AutoSampleRate > 0)
    options.AudioSampleRate = encoder->AutoSampleRate;
}

}  // namespace

// An unknown variant falls back to the first row, "mp4". The nine values fill TChoicePreset by
// position, video lists first, then audio.
TChoicePreset ModernVideoChoices(std::string_view variant) {
  struct TRow {
    std::string_view Variant;
    TItems VideoCodecs, AudioCodecs, SampleRates;
  };
  static constexpr TRow kRows[] = {{"mp4", kH264, kAac, kAacRates},
                                   {"mkv", kH265, kOpus, kOpusRates},
                                   {"webm", kVp9, kOpus, kOpusRates}};
  const TRow* row = &kRows[0];
  for (const TRow& r : kRows)
    if (r.Variant == variant) row = &r;
  return {Codecs(row->VideoCodecs),
          Refill(kSizes, kCroppedSizeItem),
          Refill(kVideoBitrates, kQualityBitrateItem),
          Refill(kFullFrameRates, "Auto"),
          Codecs(row->AudioCodecs),
          Refill(kAudioBitrates, "Auto"),
          Refill(row->SampleRates, "Auto"),
          kStereo,
          kOriginal};
}

// The variant is ignored; the four video lists are kEmptied, and the audio lists match the Opus
// rows of ModernVideoChoices.
TChoicePreset OpusAudioChoices(std::string_view) {
  return {kEmptied,
          kEmptied,
          kEmptied,
          kEmptied,
          Codecs(kOpus),
          Refill(kAudioBitrates, "Auto"),
          Refill(kOpusRates, "Auto"),
          kStereo,
          kOriginal};
}

// The row index is unused. Audio-only output only sets DisableVideo, so no video field is written;
// audio is written in both cases.
void TranslateModernSettings(const TSettingLists& lists, int, TOutputOptions& options) {
  const bool audioOnly = std::find(std::begin(kAudioOnlyExtensions), std::end(kAudioOnlyExtensions),
                                   lists.OutputExtension) != std::end(kAudioOnlyExtensions);
  if (audioOnly)
    options.DisableVideo = true;
  else
    WriteVideo(lists, options);
  WriteAudio(lists, options);
}

bool WantsBorderCrop(const TSettingLists& lists) {
  return lists.ComboVideoSize.Text() == kCroppedSizeItem;
}

// Unknown encoder gives 0. Example, libopus stereo: usual 96000, floor 24000; source 40000 gives
// lround(80)*1000 = 80000; source 64000 gives 128000, clamped to 96000; source 5000 gives 10000,
// raised to 24000. std::clamp needs floor at most usual, true for both rows.
int AutoAudioBitrate(std::string_view encoder, int channels, int sourceBitrate) {
  const TAudioEncoder* row = Row(kAudioSettings, encoder);
  if (!row) return 0;
  const int usual = row->BitratePerChannel * std::max(channels, 1);
  if (sourceBitrate <= 0) return usual;
  const int fitted = static_cast<int>(std::lround(2.0 * sourceBitrate / 1000)) * 1000;
  return std::clamp(fitted, row->FloorPerChannel * std::max(channels, 1), usual);
}

// An entry counts as modern when its translate function is TranslateModernSettings; nothing else
// about it is compared.
bool IsModernEntrySelected(const TSettingLists& lists) {
  const TheAVCodec* entry = FindOutputFormat(lists.ComboOutputFormat.Text());
  return entry && entry->PresetKey.Translate == TranslateModernSettings;
}

void ApplyCodecThreads(const TSettingLists& lists, int conversionsAtOnce, TOutputOptions& options) {
  const TVideoEncoder* encoder = Row(kVideoSettings, options.VideoCodec);
  if (!encoder || options.DisableVideo || !IsModernEntrySelected(lists)) return;
  // Zero or negative counts take AllCores too; an empty line set (libx264 with several
  // conversions) adds nothing. Each call appends again.
  AddLines(options, conversionsAtOnce <= 1 ? encoder->AllCores : encoder->OneThread);
}

void ApplyModernSourceFacts(const TSettingLists& lists, const TSourceFacts& source,
                            TOutputOptions& options) {
  if (!IsModernEntrySelected(lists)) return;
  ApplyCodecThreads(lists, source.ConversionsAtOnce, options);
  // Only an "Auto" bit rate is refitted; a source bit rate of 0 gives the usual rate again.
  if (lists.ComboAudioBitrate.Text() == "Auto")
    options.AudioBitrate =
        AutoAudioBitrate(options.AudioCodec, options.AudioChannels, source.AudioBitrate);
  const TAudioEncoder* encoder = Row(kAudioSettings, options.AudioCodec);
  // The source rate replaces the value only if the encoder lists it: a 24000 Hz source keeps 24000
  // with libopus, 44100 keeps the 48000 WriteAudio wrote, and aac never changes here.
  if (lists.ComboSamplingRate.Text() != "Auto" || !encoder || source.AudioSampleRate <= 0) return;
  if (std::find(encoder->Rates.begin(), encoder->Rates.end(), source.AudioSampleRate) !=
      encoder->Rates.end())
    options.AudioSampleRate = source.AudioSampleRate;
}

}  // namespace presets
