// ".ram" pointers: small text files that name where the media is, one address
// per line. The first address that can be served is followed: a local file
// (a plain path, relative to the pointer's folder, or a file:// address) is
// converted in the pointer's place; an http:// or https:// address is fetched
// into a temporary file first. Stream addresses (rtsp://, pnm://, ...) cannot
// be converted: the pointer holds no media itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace component {

// Whether the file name ends in ".ram", in any letter case.
bool IsRamPointerName(std::string_view path);

struct TFetchLimits {
  bool Fetch = true;  // false: an http(s) address is taken without fetching (LocalPath "")
  int64_t MaxBytes = int64_t(4) << 30;  // a longer body fails the fetch
  int64_t TimeoutUs = 30000000;         // connecting and each read
  // Called as the body arrives: bytes so far, the whole size (-1: unknown).
  std::function<void(int64_t received, int64_t total)> OnProgress;
};

struct TRamTarget {
  std::string Address;    // as the pointer names it
  std::string LocalPath;  // the file to convert
  bool Fetched = false;   // LocalPath is a temporary copy: remove it afterwards
};

// Follows the pointer; a fetched copy goes into `fetchFolder`. False with a
// message that names the pointer and the address; nothing is left behind then.
// Needs the media libraries loaded for http(s).
bool FollowRamPointer(const std::string& ramPath, const std::string& fetchFolder,
                      const TFetchLimits& limits, TRamTarget& target, std::string& error);

// The addresses of the pointer in order (blank and "#" lines left out);
// empty when it cannot be read.
std::vector<std::string> RamAddresses(const std::string& ramPath);

}  // namespace component
