// What the first audio stream of a file is: its sample rate, channels and
// bit rate, read from the container without decoding.
#pragma once

#include <string>

namespace component {

struct TSourceAudio {
  int SampleRate = 0;  // 0: unknown or no audio
  int Channels = 0;
  int BitRate = 0;  // bits per second; 0: unknown
};

TSourceAudio ReadSourceAudio(const std::string& fileName);

}  // namespace component
