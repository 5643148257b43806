// Text for showing to a person. Tags of real files are often in a legacy code
// page (GBK, Big5, Shift-JIS, windows-1252) rather than UTF-8; these helpers
// turn such bytes into valid UTF-8 without any toolkit.
#pragma once

#include <string>
#include <string_view>

namespace component {

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The bytes with every byte that starts no well-formed UTF-8 sequence
// replaced by U+FFFD.
std::string WithValidUtf8(std::string_view bytes);

// The bytes up to the first zero byte as valid UTF-8: with "Auto", unchanged
// when they already are UTF-8, else converted from the charset named (a name of
// TagCharsets(), TagCharset.h) or, with "Auto", the one they are most likely
// in. Several tags of one file are better judged together: TagsAsUtf8.
std::string ReadableText(std::string_view bytes, std::string_view charset = "Auto");

}  // namespace component
