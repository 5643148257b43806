/*
 * Decides whether an existing output is a complete conversion by comparing its probed duration
 * with the source's. MediaSeconds loads and unloads the file within one call, so a single probe
 * can serve every file in turn.
 */
#include "SkipExisting.h"

#include <cmath>
#include <exception>
#include <filesystem>

namespace cli {

double MediaSeconds(TAVProbe& probe, const std::string& path) {
  try {
    // A thrown error, such as a library that is not loaded, is treated like an unreadable file.
    if (!probe.LoadFile(path)) return -1;
  } catch (const std::exception&) {
    return -1;
  }
  TFormatInfo info{};
  probe.GetFormatInfo(info);
  probe.Unload();
  // The duration is in microseconds, so 90000000 becomes 90.0 seconds.
  if (info.Duration <= 0 || info.Duration == AV_NOPTS_VALUE) return -1;
  return static_cast<double>(info.Duration) / 1e6;
}

int64_t FileBytes(const std::string& path) {
  std::error_code failure;
  const auto size = std::filesystem::file_size(path, failure);
  return failure ? 0 : static_cast<int64_t>(size);
}

bool IsCompleteOutput(TAVProbe& probe, const std::string& output, double sourceSeconds) {
  if (sourceSeconds < 0) return false;
  const double seconds = MediaSeconds(probe, output);
  return seconds >= 0 && std::fabs(seconds - sourceSeconds) <= kCompleteWithin;
}

}  // namespace cli
