// An input of convert that is a ".ram" pointer: the file it names is
// converted in its place (fetched first from a web server), and the output
// keeps the pointer's name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "RamPointer.h"

namespace cli {

// The file to convert for `input`: the input itself, or the target of its
// pointer, fetched into `folder` with `status` told the progress. False with
// the message; nothing is left behind then.
bool SourceOfInput(const std::string& input, const std::string& folder, int64_t fetchLimitBytes,
                   const std::function<void(const std::string&)>& status,
                   component::TRamTarget& target, std::string& error);

// Removes a fetched copy (nothing for an empty name).
void RemoveFetchedCopy(const std::string& path);

}  // namespace cli
