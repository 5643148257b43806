// The input files the program takes: RealMedia (".rm", ".rmvb"), its pointer
// files (".ram") and RealAudio (".ra"). One table for the open dialog's
// filter, the files found in dropped folders and those found under -r.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace presets {

// Whether the file name ends in an accepted extension, in any letter case.
bool IsAcceptedInputName(std::string_view name);

// "*.rm", "*.rmvb", "*.ram", "*.ra".
std::vector<std::string> AcceptedInputPatterns();

// The open dialog's filter pairs after the first one: "RealAudio Files
// (*.ra)|*.ra|".
std::string FurtherInputFilterPairs();

}  // namespace presets
