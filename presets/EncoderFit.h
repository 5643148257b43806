// Fitting the values a file's output options ask for to what their encoders
// take: the nearest sample rate, channel count and frame rate an encoder
// supports, the nearest bit rate an audio encoder takes at that sample rate,
// the nearest picture size of a codec with a fixed set of sizes,
// and sizes rounded to what the codec and its picture format need. Values
// that work are left alone; every change is reported as one line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "EncoderCapsRecord.h"
#include "OptionRecords.h"

namespace presets {

// Fills caps for the named encoder of the loaded libraries; false when there
// is no such encoder. Presets cannot see the libraries, so the caller passes
// this in (the component's QueryEncoderCaps). An empty query knows nothing,
// and only the limits the libraries do not list are applied.
using TCapsQuery = std::function<bool(const std::string& encoder, TEncoderCaps& caps)>;

// What the output keeps of the source where the options name nothing.
struct TFitSource {
  int Width = 0, Height = 0;  // 0: not known
  double FrameRate = 0;       // frames per second; 0: not known
};

// The encoder's capabilities: the libraries' own lists, completed and
// corrected by what the encoders check without listing it.
TEncoderCaps EncoderCapsFor(const std::string& encoder, const TCapsQuery& query);

// Fits AudioSampleRate, AudioChannels, AudioBitrate, FrameRate and FrameSize to the
// encoders named in options. Returns the adjustments made, one plain line
// each ("sample rate 54000 Hz is not supported by mp3: using 48000 Hz").
std::vector<std::string> FitToEncoders(TOutputOptions& options, const TFitSource& source,
                                       const TCapsQuery& query);

}  // namespace presets
