// The capability lists of an encoder of the loaded libraries.
#pragma once

#include <string>

#include "EncoderCapsRecord.h"

namespace component {

// Fills caps from the encoder's own lists: its sample rates, channel
// layouts, frame rates and the chroma subsampling of its first picture
// format. False when the libraries are not loaded or have no such encoder.
bool QueryEncoderCaps(const std::string& encoderName, TEncoderCaps& caps);

}  // namespace component
