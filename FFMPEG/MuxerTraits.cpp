#include "MuxerTraits.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace engine {

namespace {

// Muxers that write audio as a plain run of samples although they take
// timestamps.
constexpr const char* kSampleRunMuxers[] = {"avi", "wav", "w64", "aiff", "au", "caf", "voc"};

}  // namespace

bool KeepsNoAudioGaps(const AVOutputFormat* format) {
  if (!format) return false;
  if (format->flags & AVFMT_NOTIMESTAMPS) return true;
  return std::any_of(std::begin(kSampleRunMuxers), std::end(kSampleRunMuxers),
                     [&](const char* name) { return std::strcmp(format->name, name) == 0; });
}

}  // namespace engine
