// --skip-existing: whether an output already there is a complete conversion
// of its source, told by the probe, and the media facts a report line needs.
#pragma once

#include <cstdint>
#include <string>

#include "AVProbe.h"

namespace cli {

// How far an output's duration may be from its source's and count as complete.
inline constexpr double kCompleteWithin = 0.5;

// The seconds of media the probe finds in the file; -1 when it cannot open
// the file or tell its duration.
double MediaSeconds(TAVProbe& probe, const std::string& path);

// The size of a file in bytes; 0 when there is none.
int64_t FileBytes(const std::string& path);

// True when the output opens and its duration is within kCompleteWithin of
// the source's (a source of unknown duration leaves nothing complete).
bool IsCompleteOutput(TAVProbe& probe, const std::string& output, double sourceSeconds);

}  // namespace cli
