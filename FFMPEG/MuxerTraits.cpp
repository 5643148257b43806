#include "MuxerTraits.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace engine {

namespace {

// Muxers that write audio as a plain run of samples although they take
// timestamps (RealMedia stamps its packets by count, SWF by its frames).
constexpr const char* kSampleRunMuxers[] = {"avi", "wav", "w64", "aiff", "au",
                                            "caf", "voc", "rm",  "swf"};

// Muxers that write the sound in blocks attached to the picture frames.
constexpr const char* kSoundInFrameMuxers[] = {"swf"};

template <size_t N>
bool Named(const AVOutputFormat* format, const char* const (&names)[N]) {
  return format && std::any_of(std::begin(names), std::end(names), [&](const char* name) {
           return std::strcmp(format->name, name) == 0;
         });
}

}  // namespace

bool KeepsNoAudioGaps(const AVOutputFormat* format) {
  if (!format) return false;
  if (format->flags & AVFMT_NOTIMESTAMPS) return true;
  return Named(format, kSampleRunMuxers);
}

int PlayedPriming(const AVCodecContext* encoder, const AVOutputFormat* format) {
  return KeepsNoAudioGaps(format) ? std::max(0, encoder->initial_padding) : 0;
}

bool SoundRidesOnPictures(const AVOutputFormat* format) {
  return Named(format, kSoundInFrameMuxers);
}

}  // namespace engine
