/*
 * Keeps one table of accepted input extensions. The name test, the glob patterns and the open
 * dialog's extra filter pairs all derive from it, so they agree.
 */
#include "InputTypes.h"

#include <cctype>

namespace presets {

namespace {

struct TInputType {
  std::string_view Extension;  // with the dot, lower case
  // The description of its own filter pair; empty for the types named by
  // the dialog's first pair, "All Supported Files".
  std::string_view OwnPair;
};

constexpr TInputType kInputTypes[] = {
    {".rm", ""}, {".rmvb", ""}, {".ram", ""}, {".ra", "RealAudio Files"}};

bool EndsWithIgnoringCase(std::string_view name, std::string_view ending) {
  // Only the name is lowered, so endings must be stored in lower case; "Clip.RMVB" matches
  // ".rmvb".
  if (name.size() < ending.size()) return false;
  const std::string_view tail = name.substr(name.size() - ending.size());
  for (size_t i = 0; i < ending.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) != ending[i]) return false;
  return true;
}

}  // namespace

bool IsAcceptedInputName(std::string_view name) {
  // With no slash, npos plus one wraps to 0 and the whole name is checked.
  const std::string_view file = name.substr(name.find_last_of('/') + 1);
  // A name that is only the extension, such as ".rm", is refused.
  for (const TInputType& type : kInputTypes)
    if (file.size() > type.Extension.size() && EndsWithIgnoringCase(file, type.Extension))
      return true;
  return false;
}

std::vector<std::string> AcceptedInputPatterns() {
  std::vector<std::string> patterns;
  for (const TInputType& type : kInputTypes) patterns.push_back("*" + std::string(type.Extension));
  return patterns;
}

std::string FurtherInputFilterPairs() {
  std::string pairs;
  for (const TInputType& type : kInputTypes) {
    if (type.OwnPair.empty()) continue;
    const std::string pattern = "*" + std::string(type.Extension);
    // Each pair ends in a bar, so pairs append directly after the first one. With no own pairs the
    // result is empty.
    pairs += std::string(type.OwnPair) + " (" + pattern + ")|" + pattern + "|";
  }
  return pairs;
}

}  // namespace presets
