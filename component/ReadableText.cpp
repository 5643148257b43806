/*
 * Checks and repairs UTF-8 by walking the bytes one sequence at a time, as SequenceLength judges
 * them. The repair keeps each well-formed sequence and turns every other byte into U+FFFD.
 * ReadableText passes a single tag to TagsAsUtf8 and takes its one result.
 */
#include "ReadableText.h"

#include <cstdint>

#include "TagCharset.h"

namespace component {

namespace {

// The length of the UTF-8 sequence starting at `at`, or 0 when it is not a
// well-formed one.
size_t SequenceLength(std::string_view bytes, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length;
  uint8_t low = 0x80, high = 0xBF;  // range of the first continuation byte
  // C0 and C1 can only start overlong forms, and 80..BF and F5..FF start nothing, so all of them
  // fall through to 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 80 80 fails because 80 is below A0, and ED A0 80 (U+D800) fails because A0 is above 9F.
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the bytes is malformed.
  if (at + length > bytes.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = SequenceLength(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string WithValidUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = SequenceLength(bytes, at);
    if (length == 0) {
      text += "\xEF\xBF\xBD";  // U+FFFD
      // Only one byte is skipped, so the next byte may start a valid sequence: "\xC3" followed by
      // "A" gives U+FFFD then "A".
      ++at;
    } else {
      text.append(bytes.substr(at, length));
      at += length;
    }
  }
  return text;
}

std::string ReadableText(std::string_view bytes, std::string_view charset) {
  // front() has a value here, because TagsAsUtf8 returns one text per tag.
  return TagsAsUtf8({bytes}, charset).front();
}

}  // namespace component
