#include "SourceTags.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace presets {

namespace {

constexpr size_t kLongestTag = 511;

// The text cut to at most `limit` bytes, at the start of a UTF-8 character.
std::string_view CutAtCharacter(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

template <size_t N>
void Put(const std::string& text, char (&field)[N]) {
  if (text.empty()) return;
  const std::string_view cut = CutAtCharacter(text, std::min(kLongestTag, N - 1));
  std::memset(field, 0, N);
  std::memcpy(field, cut.data(), cut.size());
}

}  // namespace

void ApplySourceTags(const TSourceTags& tags, TOutputOptions& options) {
  Put(tags.Title, options.Title);
  Put(tags.Author, options.Author);
  Put(tags.Copyright, options.Copyright);
  Put(tags.Comment, options.Comment);
}

}  // namespace presets
