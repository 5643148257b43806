// Encoder parameters derived from the option state.
#pragma once

#include "MediaLib.h"

namespace engine {

// The entry of a {0,0}-terminated rate list nearest to `wanted`, among its
// first `usable` entries; ties keep the earlier entry.
AVRational NearestSupportedRate(const AVRational* list, AVRational wanted, int usable = 1 << 30);

// How many entries of the encoder's frame-rate list it really opens with at
// the context's strictness: MPEG-1 lists five unofficial rates (15, 12, 10,
// 5 fps) after its eight standard ones, and refuses them above "unofficial".
// (MPEG-2's list is of the rates its extension fields reach; all open.)
int UsableFrameRates(const AVCodecContext* codec);

// The sample aspect that gives `frameAspect` at this picture size, reduced to
// terms of at most 255.
AVRational SampleAspect(float frameAspect, int width, int height);

}  // namespace engine
