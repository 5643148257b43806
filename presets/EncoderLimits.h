// What encoders check without listing it in their capabilities: the rates
// and channels of AMR-NB, WMA and libvorbis, MPEG-1's standard frame rates,
// H.263's five picture sizes, RealVideo 1's sizes in sixteens, and the audio
// bit rates of MPEG audio layer II and libvorbis. One table each.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "EncoderCapsRecord.h"

namespace presets {

// Audio bit rates an encoder takes at some sample rates: a set of values, or
// a range when the set is empty.
struct TBitrateLimits {
  std::string_view Encoder;
  int MinSampleRate, MaxSampleRate;
  int Channels;  // 0: any count
  std::span<const int> Bitrates;
  int MinBitrate, MaxBitrate;
};

// Completes and corrects the libraries' own lists in caps with what the
// table knows of encoder.
void ApplyKnownLimits(const std::string& encoder, TEncoderCaps& caps);

// The bit rates encoder takes at that sample rate and channel count; null
// when the table knows none (any bit rate).
const TBitrateLimits* FindBitrateLimits(std::string_view encoder, int sampleRate, int channels);

}  // namespace presets
