#include "TagCharset.h"

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <strings.h>

#include "ReadableText.h"

namespace component {

namespace {

constexpr TTagCharset kTagCharsets[] = {
    {"Auto", ""},
    {"UTF-8", "UTF-8"},
    {"GBK", "GB18030"},
    {"GB18030", "GB18030"},
    {"Big5", "CP950"},
    {"Big5-HKSCS", "BIG5-HKSCS"},
    {"Shift-JIS", "CP932"},
    {"EUC-JP", "EUC-JP"},
    {"EUC-KR", "CP949"},
    {"Windows-1250", "WINDOWS-1250"},
    {"Windows-1251", "WINDOWS-1251"},
    {"Windows-1252", "WINDOWS-1252"},
    {"KOI8-R", "KOI8-R"},
    {"ISO-8859-2", "ISO-8859-2"},
};

// The detector's names for charsets whose everyday form is a superset: files
// written on Windows use the code page, and decoding with it loses nothing.
struct TCharsetAlias {
  std::string_view Detected;
  std::string_view Iconv;
};
constexpr TCharsetAlias kAliases[] = {
    {"ASCII", "UTF-8"}, {"GB2312", "GB18030"},          {"GBK", "GB18030"},
    {"BIG5", "CP950"},  {"SHIFT_JIS", "CP932"},         {"EUC-KR", "CP949"},
    {"UHC", "CP949"},   {"ISO-8859-1", "WINDOWS-1252"},
};

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

struct TIconvClose {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using TIconv = std::unique_ptr<void, TIconvClose>;

TIconv OpenToUtf8(const std::string& from) {
  const iconv_t cd = iconv_open("UTF-8", from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return TIconv(cd);
}

// The bytes converted; nothing when `strict` and any byte does not convert,
// else each such byte becomes U+FFFD.
std::optional<std::string> Convert(iconv_t cd, std::string_view bytes, bool strict) {
  std::string input(bytes);
  std::string output;
  char* in = input.data();
  size_t inLeft = input.size();
  char buffer[256];
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  for (;;) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    const size_t result = iconv(cd, inLeft ? &in : nullptr, &inLeft, &out, &outLeft);
    output.append(buffer, sizeof buffer - outLeft);
    if (result != static_cast<size_t>(-1)) {
      if (inLeft == 0) break;
      continue;
    }
    if (errno == E2BIG) continue;
    if (strict) return std::nullopt;
    if (inLeft == 0) {  // the closing shift sequence failed: nothing is left to read
      output += kReplacement;
      break;
    }
    output += kReplacement;  // EILSEQ, or EINVAL for a cut sequence at the end
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return output;
}

bool ConvertsStrictly(const char* charset, std::string_view bytes) {
  const TIconv cd = OpenToUtf8(charset);
  return cd && Convert(static_cast<iconv_t>(cd.get()), bytes, true).has_value();
}

std::string UchardetGuess(std::string_view bytes) {
  const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(
      uchardet_new(), uchardet_delete);
  if (!detector || uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0) return "";
  uchardet_data_end(detector.get());
  std::string name = uchardet_get_charset(detector.get());
  for (const TCharsetAlias& alias : kAliases)
    if (strcasecmp(std::string(alias.Detected).c_str(), name.c_str()) == 0)
      return std::string(alias.Iconv);
  return name;
}

// Charsets of more than one byte per character, as the detector names them
// (after the aliases above).
constexpr std::string_view kMultiByte[] = {"GB18030", "CP950", "CP932",    "CP949", "EUC-JP",
                                           "EUC-TW",  "BIG5",  "ISO-2022", "HZ-GB", "UTF-"};

bool IsMultiByte(std::string_view charset) {
  for (std::string_view prefix : kMultiByte)
    if (charset.substr(0, prefix.size()) == prefix) return true;
  return false;
}

// Whether every byte above ASCII is one of a pair of bytes A1..FE, as the
// two-byte codes of Chinese, Japanese and Korean text mostly are; accented
// Latin letters seldom come two in a row.
bool OnlyDoubleBytePairs(std::string_view bytes) {
  const auto high = [](char c) { return static_cast<unsigned char>(c) >= 0xA1 && c != '\xFF'; };
  bool any = false;
  for (size_t at = 0; at < bytes.size(); ++at) {
    if (static_cast<unsigned char>(bytes[at]) < 0x80) continue;
    if (!high(bytes[at]) || at + 1 >= bytes.size() || !high(bytes[at + 1])) return false;
    any = true;
    ++at;
  }
  return any;
}

std::string_view UpToZero(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\0'));
}

}  // namespace

std::span<const TTagCharset> TagCharsets() {
  return kTagCharsets;
}

const TTagCharset* FindTagCharset(std::string_view name) {
  for (const TTagCharset& charset : kTagCharsets)
    if (charset.Name.size() == name.size() &&
        strncasecmp(charset.Name.data(), name.data(), name.size()) == 0)
      return &charset;
  return nullptr;
}

std::string DetectCharset(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return "UTF-8";
  std::string guess = UchardetGuess(bytes);  // "UTF-8" would be wrong here
  if (guess == "UTF-8") guess.clear();
  // A short text of two-byte codes may look like Latin letters to the
  // detector; Chinese is what such texts of RealMedia files mostly are.
  if (!guess.empty() && !IsMultiByte(guess) && OnlyDoubleBytePairs(bytes) &&
      ConvertsStrictly("GB18030", bytes))
    return "GB18030";
  if (!guess.empty() && OpenToUtf8(guess)) return guess;
  if (ConvertsStrictly("GB18030", bytes)) return "GB18030";
  return "WINDOWS-1252";
}

std::vector<std::string> TagsAsUtf8(const std::vector<std::string_view>& tags,
                                    std::string_view charset) {
  const TTagCharset* chosen = FindTagCharset(charset);
  std::string iconvName;
  if (chosen && !chosen->Iconv.empty()) {
    iconvName = chosen->Iconv;
  } else {
    std::string all;
    for (std::string_view tag : tags) all.append(UpToZero(tag)).append("\n");
    iconvName = DetectCharset(all);
  }
  std::vector<std::string> texts;
  texts.reserve(tags.size());
  if (iconvName == "UTF-8") {  // iconv lets some malformed sequences through
    for (std::string_view tag : tags) texts.push_back(WithValidUtf8(UpToZero(tag)));
    return texts;
  }
  TIconv cd = OpenToUtf8(iconvName);
  if (!cd) cd = OpenToUtf8("WINDOWS-1252");
  for (std::string_view tag : tags)
    texts.push_back(*Convert(static_cast<iconv_t>(cd.get()), UpToZero(tag), false));
  return texts;
}

}  // namespace component
