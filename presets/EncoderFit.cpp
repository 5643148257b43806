/*
 * Fits the output options' audio sample rate, channel count and bit rate, and the video frame rate
 * and frame size, to what the chosen encoders accept. FitToEncoders gets each used encoder's
 * capabilities from EncoderCapsFor and then runs the kFitSteps table in order. Each step edits
 * options in place and adds one line to the shared notes whenever it changes a value.
 */
#include "EncoderFit.h"

#include "EncoderLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace presets {
namespace {

using TNotes = std::vector<std::string>;

void Note(TNotes& notes, const std::string& what, const std::string& asked,
          const TEncoderCaps& caps, const std::string& used) {
  notes.push_back(what + " " + asked + " is not supported by " + caps.CodecName + ": using " +
                  used);
}

// Returns the value nearest to wanted, with the larger one winning a tie, so {44100, 48000} with
// 46050 gives 48000. The list must not be empty, so callers check that first.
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
  // Nothing changes when no rate is asked for, the encoder lists no rates, or the rate is listed.
  // With rates {22050, 44100, 48000}, 54000 becomes 48000.
  if (wanted <= 0 || caps.SampleRates.empty() || Contains(caps.SampleRates, wanted)) return;
  options.AudioSampleRate = NearestInt(caps.SampleRates, wanted);
  Note(notes, "sample rate", std::to_string(wanted) + " Hz", caps,
       std::to_string(options.AudioSampleRate) + " Hz");
}

void FitChannels(TOutputOptions& options, const TFitSource&, const TEncoderCaps& caps,
                 TNotes& notes) {
  const int wanted = options.AudioChannels;
  if (wanted <= 0 || caps.ChannelCounts.empty() || Contains(caps.ChannelCounts, wanted)) return;
  // With counts {1, 2}, six channels become two.
  options.AudioChannels = NearestInt(caps.ChannelCounts, wanted);
  Note(notes, "channel count", std::to_string(wanted), caps, std::to_string(options.AudioChannels));
}

std::string KbitText(int bitrate) {
  // Whole kilobits print in kbit/s: 128000 gives "128 kbit/s" and 44100 gives "44100 bit/s".
  return bitrate % 1000 ? std::to_string(bitrate) + " bit/s"
                        : std::to_string(bitrate / 1000) + " kbit/s";
}

int AllowedBitrate(const TBitrateLimits& limits, int wanted) {
  // A range clamps the value: libvorbis stereo at 44100 Hz allows 45000 to 500000, so 32000
  // becomes 45000. A set takes the nearest value, the larger on a tie, so mp2 at 22050 Hz with
  // 152000 gives 160000.
  if (limits.Bitrates.empty()) return std::clamp(wanted, limits.MinBitrate, limits.MaxBitrate);
  return NearestInt(std::vector<int>(limits.Bitrates.begin(), limits.Bitrates.end()), wanted);
}

// After the sample rate and channels: the bit rate at those.
void FitAudioBitrate(TOutputOptions& options, const TFitSource&, const TEncoderCaps& caps,
                     TNotes& notes) {
  const int wanted = options.AudioBitrate, rate = options.AudioSampleRate;
  if (wanted <= 0 || rate <= 0) return;
  // The limits are looked up at the rate and channel count that the earlier steps settled. With no
  // table row, any bit rate stands.
  const TBitrateLimits* limits = FindBitrateLimits(caps.EncoderName, rate, options.AudioChannels);
  if (!limits) return;
  const int used = AllowedBitrate(*limits, wanted);
  if (used == wanted) return;
  options.AudioBitrate = used;
  Note(notes, "bit rate", KbitText(wanted) + " at " + std::to_string(rate) + " Hz", caps,
       KbitText(used));
}

double RateValue(const TFrameRateValue& rate) {
  return rate.Den ? double(rate.Num) / rate.Den : 0;
}

// "30000/1001", "15" or "14.985" as frames per second; 0 when it is none.
double ParseRate(const std::string& text) {
  double num = 0, den = 0;
  char tail = 0;
  // A result of 2 means nothing follows the denominator, because a trailing character would be
  // read into tail. "15" fails at the slash and is read by the second pattern. "15 fps" matches
  // neither pattern and gives 0.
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
  // Trailing zeros are cut, then a bare point: 15 prints as "15.000" and ends as "15 fps".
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
  // An explicit option overrides the source's rate. An option that does not parse gives 0 and
  // leaves everything alone; it does not fall back to the source.
  const double wanted = options.FrameRate.empty() ? source.FrameRate : ParseRate(options.FrameRate);
  if (!(wanted > 0) || caps.FrameRates.empty()) return;
  const auto near = [wanted](const TFrameRateValue& rate) {
    // A rate within 0.05 percent counts as supported, so 29.97 matches 30000/1001 (29.97003) and
    // nothing is written.
    return std::fabs(RateValue(rate) - wanted) < 0.0005 * wanted;
  };
  if (std::any_of(caps.FrameRates.begin(), caps.FrameRates.end(), near)) return;
  // Otherwise the nearest listed rate wins, the faster one on a tie. Asking for 15 among the
  // MPEG-1 standard rates gives "24000/1001", reported as 23.976 fps.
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
    // The distance is the absolute log of the area ratio, so doubling and halving the area count
    // the same. Among the H.263 sizes, 320x240 picks 352x288 (0.28) over 176x144 (1.11). Ties
    // within 1e-12 go to the wider size.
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
  // Rounds to the nearest multiple and never below one multiple: 360 with 16 gives 368, since 22.5
  // rounds up, and 5 with 16 gives 16.
  return std::max(multiple, static_cast<int>(std::lround(double(value) / multiple)) * multiple);
}

void FitFrameSize(TOutputOptions& options, const TFitSource& source, const TEncoderCaps& caps,
                  TNotes& notes) {
  TFrameSizeValue wanted{source.Width, source.Height};
  // A size option that does not parse leaves everything untouched. Without an option, the source's
  // size is fitted and then written.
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

// The bit-rate step comes after the sample-rate and channel steps because it reads both fitted
// values.
constexpr TFitStep kFitSteps[] = {
    {false, FitSampleRate}, {false, FitChannels}, {false, FitAudioBitrate},
    {true, FitFrameRate},   {true, FitFrameSize},
};

}  // namespace

TEncoderCaps EncoderCapsFor(const std::string& encoder, const TCapsQuery& query) {
  TEncoderCaps caps;
  // A failed query may have partly filled caps, so they are reset here. The encoder name then
  // fills in a missing codec name.
  if (!query || !query(encoder, caps)) caps = TEncoderCaps{};
  if (caps.CodecName.empty()) caps.CodecName = encoder;
  caps.EncoderName = encoder;
  ApplyKnownLimits(encoder, caps);
  return caps;
}

std::vector<std::string> FitToEncoders(TOutputOptions& options, const TFitSource& source,
                                       const TCapsQuery& query) {
  TNotes notes;
  // An encoder is queried and fitted only when its codec is named and its stream is not disabled.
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
