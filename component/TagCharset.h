// The charset of a file's tags. Tags of real files are often in a legacy
// charset (GBK, Big5, Shift-JIS, EUC-KR, windows-1252) rather than UTF-8;
// uchardet tells which, iconv converts.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace component {

// A charset a person may choose for the tags ("Tag Encoding"): the name shown
// and the name iconv knows. The first, "Auto", has no iconv name: detect.
struct TTagCharset {
  std::string_view Name;
  std::string_view Iconv;
};
std::span<const TTagCharset> TagCharsets();

// The entry named `name` (case-insensitive); null when there is none.
const TTagCharset* FindTagCharset(std::string_view name);

// The iconv name of the charset the bytes are most likely in: "UTF-8" for
// valid UTF-8 (plain ASCII included), else uchardet's guess (GB18030 instead
// of a one-byte charset when every byte above ASCII is in a pair of bytes
// A1..FE that GB18030 reads), else GB18030 when the bytes are valid there,
// else WINDOWS-1252.
std::string DetectCharset(std::string_view bytes);

// The tags of one file as UTF-8, each up to its first zero byte. All tags are
// judged together (one tag alone is often too short to tell); `charset` is a
// name of TagCharsets(), "Auto" or empty to detect. Bytes that do not convert
// become U+FFFD, so the result is always valid UTF-8.
std::vector<std::string> TagsAsUtf8(const std::vector<std::string_view>& tags,
                                    std::string_view charset = "Auto");

}  // namespace component
