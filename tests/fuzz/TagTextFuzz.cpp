// libFuzzer target: the tags of a file as bytes from anywhere. The input is
// split at its zero bytes into tags, judged together (and with each chosen
// charset); every text that comes out must be valid UTF-8.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "ReadableText.h"
#include "TagCharset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> tags;
  for (size_t start = 0; start <= bytes.size();) {
    const size_t end = std::min(bytes.find('\0', start), bytes.size());
    tags.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  const auto charsets = component::TagCharsets();
  const auto& chosen = charsets[size % charsets.size()];
  for (std::string_view charset : {std::string_view("Auto"), chosen.Name})
    for (const std::string& text : component::TagsAsUtf8(tags, charset))
      if (!component::IsValidUtf8(text)) std::abort();
  return 0;
}
