/*
 * Holds the encoder limits that the libraries do not list and lays them over an encoder's
 * capabilities. ApplyKnownLimits applies every table row that matches the encoder.
 * FindBitrateLimits returns the first bit-rate row whose encoder, inclusive sample-rate range and
 * channel count match. EncoderFit reads both results.
 */
#include "EncoderLimits.h"

#include <numeric>

namespace presets {
namespace {

// What encoders check without listing it in their capabilities. A non-empty
// list replaces the libraries' own; a multiple of 0 leaves the sizes alone.
struct TKnownLimits {
  std::string_view Encoder;
  std::span<const int> SampleRates;
  std::span<const int> ChannelCounts;
  std::span<const TFrameRateValue> FrameRates;
  std::span<const TFrameSizeValue> FrameSizes;
  int SizeMultiple = 0;
};

constexpr int kAmrRates[] = {8000};
constexpr int kMono[] = {1};
constexpr int kWmaRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
constexpr int kMonoStereo[] = {1, 2};
// The rates libvorbis manages a bit rate at.
constexpr int kVorbisRates[] = {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000};
// MPEG-1 lists more rates than these, but they are refused unless
// non-standard output is allowed.
constexpr TFrameRateValue kMpegStandardRates[] = {
    {24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1}};
constexpr TFrameSizeValue kH263Sizes[] = {
    {128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};

// Empty lists in a row keep the libraries' own lists; rv10 adds only a size multiple of 16.
constexpr TKnownLimits kKnownLimits[] = {
    {"libopencore_amrnb", kAmrRates, kMono, {}, {}, 0},
    {"wmav1", kWmaRates, kMonoStereo, {}, {}, 0},
    {"wmav2", kWmaRates, kMonoStereo, {}, {}, 0},
    {"libvorbis", kVorbisRates, {}, {}, {}, 0},
    {"mpeg1video", {}, {}, kMpegStandardRates, {}, 0},
    {"h263", {}, {}, {}, kH263Sizes, 0},
    {"rv10", {}, {}, {}, {}, 16},
};

constexpr int kMp2Bitrates[] = {32000,  48000,  56000,  64000,  80000,  96000,  112000,
                                128000, 160000, 192000, 224000, 256000, 320000, 384000};
constexpr int kMp2LowRateBitrates[] = {8000,  16000, 24000, 32000,  40000,  48000,  56000,
                                       64000, 80000, 96000, 112000, 128000, 144000, 160000};

// The two mp2 rows cover 32000–48000 Hz and 16000–24000 Hz for any channel count. At 22050 Hz the
// lower set applies, and at 8000 Hz no row matches, so any bit rate stands. The libvorbis rows
// cover one or two channels only, so three channels find no row.
constexpr TBitrateLimits kBitrateLimits[] = {
    {"mp2", 32000, 48000, 0, kMp2Bitrates, 0, 0},
    {"mp2", 16000, 24000, 0, kMp2LowRateBitrates, 0, 0},
    // libvorbis's bit rate management, per sample rate and channel count.
    {"libvorbis", 8000, 8000, 1, {}, 8000, 42000},
    {"libvorbis", 8000, 8000, 2, {}, 12000, 84000},
    {"libvorbis", 11025, 11025, 1, {}, 12000, 50000},
    {"libvorbis", 11025, 11025, 2, {}, 16000, 100000},
    {"libvorbis", 16000, 16000, 1, {}, 16000, 100000},
    {"libvorbis", 16000, 16000, 2, {}, 24000, 200000},
    {"libvorbis", 22050, 24000, 1, {}, 16000, 90000},
    {"libvorbis", 22050, 24000, 2, {}, 30000, 180000},
    {"libvorbis", 32000, 32000, 1, {}, 30000, 190000},
    {"libvorbis", 32000, 32000, 2, {}, 36000, 380000},
    {"libvorbis", 44100, 48000, 1, {}, 32000, 240000},
    {"libvorbis", 44100, 48000, 2, {}, 45000, 500000},
};

template <typename T>
void Replace(std::vector<T>& list, std::span<const T> known) {
  // A non-empty span replaces the whole list rather than merging with it.
  if (!known.empty()) list.assign(known.begin(), known.end());
}

}  // namespace

void ApplyKnownLimits(const std::string& encoder, TEncoderCaps& caps) {
  // Every matching row is applied, not only the first.
  for (const TKnownLimits& limits : kKnownLimits) {
    if (limits.Encoder != encoder) continue;
    Replace(caps.SampleRates, limits.SampleRates);
    Replace(caps.ChannelCounts, limits.ChannelCounts);
    Replace(caps.FrameRates, limits.FrameRates);
    Replace(caps.FrameSizes, limits.FrameSizes);
    if (limits.SizeMultiple > 0) {
      // The least common multiple keeps both requirements: a library multiple of 6 with the
      // table's 16 gives 48.
      caps.WidthMultiple = std::lcm(caps.WidthMultiple, limits.SizeMultiple);
      caps.HeightMultiple = std::lcm(caps.HeightMultiple, limits.SizeMultiple);
    }
  }
}

const TBitrateLimits* FindBitrateLimits(std::string_view encoder, int sampleRate, int channels) {
  for (const TBitrateLimits& limits : kBitrateLimits) {
    if (limits.Encoder != encoder || sampleRate < limits.MinSampleRate ||
        sampleRate > limits.MaxSampleRate)
      continue;
    // The pointer refers into the static table. The first row that matches wins.
    if (limits.Channels == 0 || limits.Channels == channels) return &limits;
  }
  return nullptr;
}

}  // namespace presets
