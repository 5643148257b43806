#include "EncoderFit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <span>
#include <string_view>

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

constexpr TKnownLimits kKnownLimits[] = {
    {"libopencore_amrnb", kAmrRates, kMono, {}, {}, 0},
    {"wmav1", kWmaRates, kMonoStereo, {}, {}, 0},
    {"wmav2", kWmaRates, kMonoStereo, {}, {}, 0},
    {"libvorbis", kVorbisRates, {}, {}, {}, 0},
    {"mpeg1video", {}, {}, kMpegStandardRates, {}, 0},
    {"h263", {}, {}, {}, kH263Sizes, 0},
    {"rv10", {}, {}, {}, {}, 16},
};

// Audio bit rates an encoder takes at some sample rates: a set of values, or
// a range when the set is empty.
struct TBitrateLimits {
  std::string_view Encoder;
  int MinSampleRate, MaxSampleRate;
  int Channels;  // 0: any count
  std::span<const int> Bitrates;
  int MinBitrate, MaxBitrate;
};

constexpr int kMp2Bitrates[] = {32000,  48000,  56000,  64000,  80000,  96000,  112000,
                                128000, 160000, 192000, 224000, 256000, 320000, 384000};
constexpr int kMp2LowRateBitrates[] = {8000,  16000, 24000, 32000,  40000,  48000,  56000,
                                       64000, 80000, 96000, 112000, 128000, 144000, 160000};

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
  if (!known.empty()) list.assign(known.begin(), known.end());
}

void ApplyKnownLimits(const std::string& encoder, TEncoderCaps& caps) {
  for (const TKnownLimits& limits : kKnownLimits) {
    if (limits.Encoder != encoder) continue;
    Replace(caps.SampleRates, limits.SampleRates);
    Replace(caps.ChannelCounts, limits.ChannelCounts);
    Replace(caps.FrameRates, limits.FrameRates);
    Replace(caps.FrameSizes, limits.FrameSizes);
    if (limits.SizeMultiple > 0) {
      caps.WidthMultiple = std::lcm(caps.WidthMultiple, limits.SizeMultiple);
      caps.HeightMultiple = std::lcm(caps.HeightMultiple, limits.SizeMultiple);
    }
  }
}

using TNotes = std::vector<std::string>;

void Note(TNotes& notes, const std::string& what, const std::string& asked,
          const TEncoderCaps& caps, const std::string& used) {
  notes.push_back(what + " " + asked + " is not supported by " + caps.CodecName + ": using " +
                  used);
}

int NearestInt(const std::vector<int>& list, int wanted) {
  int best = list.front();
  for (int value : list) {
    const int d = std::abs(value - wanted), bestD = std::abs(best - wanted);
    if (d < bestD || (d == bestD && value > best)) best = value;
  }
  return best;
}

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

void FitSampleRate(TOutputOptions& options, const TFitSource&, const TEncoderCaps& caps,
                   TNotes& notes) {
  const int wanted = options.AudioSampleRate;
  if (wanted <= 0 || caps.SampleRates.empty() || Contains(caps.SampleRates, wanted)) return;
  options.AudioSampleRate = NearestInt(caps.SampleRates, wanted);
  Note(notes, "sample rate", std::to_string(wanted) + " Hz", caps,
       std::to_string(options.AudioSampleRate) + " Hz");
}

void FitChannels(TOutputOptions& options, const TFitSource&, const TEncoderCaps& caps,
                 TNotes& notes) {
  const int wanted = options.AudioChannels;
  if (wanted <= 0 || caps.ChannelCounts.empty() || Contains(caps.ChannelCounts, wanted)) return;
  options.AudioChannels = NearestInt(caps.ChannelCounts, wanted);
  Note(notes, "channel count", std::to_string(wanted), caps, std::to_string(options.AudioChannels));
}

std::string KbitText(int bitrate) {
  return bitrate % 1000 ? std::to_string(bitrate) + " bit/s"
                        : std::to_string(bitrate / 1000) + " kbit/s";
}

int AllowedBitrate(const TBitrateLimits& limits, int wanted) {
  if (limits.Bitrates.empty()) return std::clamp(wanted, limits.MinBitrate, limits.MaxBitrate);
  return NearestInt(std::vector<int>(limits.Bitrates.begin(), limits.Bitrates.end()), wanted);
}

// After the sample rate and channels: the bit rate at those.
void FitAudioBitrate(TOutputOptions& options, const TFitSource&, const TEncoderCaps& caps,
                     TNotes& notes) {
  const int wanted = options.AudioBitrate, rate = options.AudioSampleRate;
  if (wanted <= 0 || rate <= 0) return;
  for (const TBitrateLimits& limits : kBitrateLimits) {
    if (limits.Encoder != caps.EncoderName || rate < limits.MinSampleRate ||
        rate > limits.MaxSampleRate)
      continue;
    if (limits.Channels && limits.Channels != options.AudioChannels) continue;
    const int used = AllowedBitrate(limits, wanted);
    if (used == wanted) return;
    options.AudioBitrate = used;
    Note(notes, "bit rate", KbitText(wanted) + " at " + std::to_string(rate) + " Hz", caps,
         KbitText(used));
    return;
  }
}

double RateValue(const TFrameRateValue& rate) {
  return rate.Den ? double(rate.Num) / rate.Den : 0;
}

// "30000/1001", "15" or "14.985" as frames per second; 0 when it is none.
double ParseRate(const std::string& text) {
  double num = 0, den = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%lf/%lf%c", &num, &den, &tail) == 2)
    return den > 0 ? num / den : 0;
  if (std::sscanf(text.c_str(), "%lf%c", &num, &tail) == 1) return num;
  return 0;
}

// "23.976 fps", "15 fps".
std::string RateText(double fps) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", fps);
  std::string result = text;
  result.erase(result.find_last_not_of('0') + 1);
  if (result.back() == '.') result.pop_back();
  return result + " fps";
}

std::string RateOption(const TFrameRateValue& rate) {
  if (rate.Den == 1) return std::to_string(rate.Num);
  return std::to_string(rate.Num) + "/" + std::to_string(rate.Den);
}

void FitFrameRate(TOutputOptions& options, const TFitSource& source, const TEncoderCaps& caps,
                  TNotes& notes) {
  const double wanted = options.FrameRate.empty() ? source.FrameRate : ParseRate(options.FrameRate);
  if (!(wanted > 0) || caps.FrameRates.empty()) return;
  const auto near = [wanted](const TFrameRateValue& rate) {
    return std::fabs(RateValue(rate) - wanted) < 0.0005 * wanted;
  };
  if (std::any_of(caps.FrameRates.begin(), caps.FrameRates.end(), near)) return;
  TFrameRateValue best = caps.FrameRates.front();
  for (const TFrameRateValue& rate : caps.FrameRates) {
    const double d = std::fabs(RateValue(rate) - wanted),
                 bestD = std::fabs(RateValue(best) - wanted);
    if (d < bestD || (d == bestD && RateValue(rate) > RateValue(best))) best = rate;
  }
  options.FrameRate = RateOption(best);
  Note(notes, "frame rate", RateText(wanted), caps, RateText(RateValue(best)));
}

bool ParseSize(const std::string& text, TFrameSizeValue& size) {
  char tail = 0;
  return std::sscanf(text.c_str(), "%dx%d%c", &size.Width, &size.Height, &tail) == 2 &&
         size.Width > 0 && size.Height > 0;
}

std::string SizeText(const TFrameSizeValue& size) {
  return std::to_string(size.Width) + "x" + std::to_string(size.Height);
}

// Of a fixed set of sizes, the one nearest in area (the driver's aspect keeps
// the picture's shape).
TFrameSizeValue NearestListedSize(const std::vector<TFrameSizeValue>& sizes,
                                  const TFrameSizeValue& wanted) {
  const double area = double(wanted.Width) * wanted.Height;
  TFrameSizeValue best = sizes.front();
  double bestD = 1e300;
  for (const TFrameSizeValue& size : sizes) {
    const double d = std::fabs(std::log(double(size.Width) * size.Height / area));
    if (d < bestD - 1e-12 || (std::fabs(d - bestD) <= 1e-12 && size.Width > best.Width)) {
      best = size;
      bestD = d;
    }
  }
  return best;
}

int RoundToMultiple(int value, int multiple) {
  if (multiple <= 1) return value;
  return std::max(multiple, static_cast<int>(std::lround(double(value) / multiple)) * multiple);
}

void FitFrameSize(TOutputOptions& options, const TFitSource& source, const TEncoderCaps& caps,
                  TNotes& notes) {
  TFrameSizeValue wanted{source.Width, source.Height};
  if (!options.FrameSize.empty() && !ParseSize(options.FrameSize, wanted)) return;
  if (wanted.Width <= 0 || wanted.Height <= 0) return;
  TFrameSizeValue used = wanted;
  if (!caps.FrameSizes.empty()) {
    const bool listed =
        std::find(caps.FrameSizes.begin(), caps.FrameSizes.end(), wanted) != caps.FrameSizes.end();
    if (!listed) used = NearestListedSize(caps.FrameSizes, wanted);
  } else {
    used = {RoundToMultiple(wanted.Width, caps.WidthMultiple),
            RoundToMultiple(wanted.Height, caps.HeightMultiple)};
  }
  if (used == wanted) return;
  options.FrameSize = SizeText(used);
  Note(notes, "frame size", SizeText(wanted), caps, SizeText(used));
}

using TFitFn = void (*)(TOutputOptions&, const TFitSource&, const TEncoderCaps&, TNotes&);

struct TFitStep {
  bool Video;  // fits the video encoder's value, else the audio encoder's
  TFitFn Fit;
};

constexpr TFitStep kFitSteps[] = {
    {false, FitSampleRate}, {false, FitChannels}, {false, FitAudioBitrate},
    {true, FitFrameRate},   {true, FitFrameSize},
};

}  // namespace

TEncoderCaps EncoderCapsFor(const std::string& encoder, const TCapsQuery& query) {
  TEncoderCaps caps;
  if (!query || !query(encoder, caps)) caps = TEncoderCaps{};
  if (caps.CodecName.empty()) caps.CodecName = encoder;
  caps.EncoderName = encoder;
  ApplyKnownLimits(encoder, caps);
  return caps;
}

std::vector<std::string> FitToEncoders(TOutputOptions& options, const TFitSource& source,
                                       const TCapsQuery& query) {
  TNotes notes;
  const bool audio = !options.AudioCodec.empty() && !options.DisableAudio;
  const bool video = !options.VideoCodec.empty() && !options.DisableVideo;
  const TEncoderCaps audioCaps = audio ? EncoderCapsFor(options.AudioCodec, query) : TEncoderCaps{};
  const TEncoderCaps videoCaps = video ? EncoderCapsFor(options.VideoCodec, query) : TEncoderCaps{};
  for (const TFitStep& step : kFitSteps) {
    if (step.Video ? video : audio)
      step.Fit(options, source, step.Video ? videoCaps : audioCaps, notes);
  }
  return notes;
}

}  // namespace presets
