/*
 * Resolves a convert input to the file to convert: a name that is no .ram pointer passes through
 * unchanged and succeeds, while a pointer is followed by FollowRamPointer under a byte cap, with
 * the fetch progress turned into status text. RemoveFetchedCopy deletes a fetched copy afterwards.
 */
#include "ConvertPointer.h"

#include <filesystem>

namespace cli {

bool SourceOfInput(const std::string& input, const std::string& folder, int64_t fetchLimitBytes,
                   const std::function<void(const std::string&)>& status,
                   component::TRamTarget& target, std::string& error) {
  target = {input, input, false};
  if (!component::IsRamPointerName(input)) return true;
  component::TFetchLimits limits;
  limits.MaxBytes = fetchLimitBytes;
  // Counts become whole KiB by integer division, e.g. 1536 received of 4096 gives "fetching 1 KiB
  // of 4 KiB"; a total of 0 or less leaves out the "of" part.
  limits.OnProgress = [&](int64_t received, int64_t total) {
    std::string text = "fetching " + std::to_string(received / 1024) + " KiB";
    if (total > 0) text += " of " + std::to_string(total / 1024) + " KiB";
    status(text);
  };
  return component::FollowRamPointer(input, folder, limits, target, error);
}

void RemoveFetchedCopy(const std::string& path) {
  if (path.empty()) return;
  // The error_code overload throws nothing, so a missing or undeletable copy is silently left.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace cli
