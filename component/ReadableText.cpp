#include "ReadableText.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>

namespace component {

namespace {

// A block of two-byte codes (lead and trail byte ranges) and how typical its
// characters are of real text: 2 for the most used ideographs, 1 for the less
// used ones, 0 for punctuation, symbols and kana. Codes in no block (rare or
// compatibility characters, user-defined areas) count -1, and the four-byte
// codes of GB18030 -2.
struct CodeBlock {
  uint8_t leadLow, leadHigh, trailLow, trailHigh;
  int weight;
};

// GBK: GB2312's first level (the 3755 most used hanzi), its second level, and
// its rows of symbols; everything else GBK adds is rare in real text.
constexpr CodeBlock kGbkBlocks[] = {
    {0xB0, 0xD7, 0xA1, 0xFE, 2},
    {0xD8, 0xF7, 0xA1, 0xFE, 1},
    {0xA1, 0xA9, 0xA1, 0xFE, 0},
};

// Big5: its own split by frequency of use.
constexpr CodeBlock kBig5Blocks[] = {
    {0xA4, 0xC5, 0x40, 0xFE, 2},  // frequently used characters, A440-C67E
    {0xC6, 0xC6, 0x40, 0x7E, 2},
    {0xC9, 0xF8, 0x40, 0xFE, 1},  // less frequently used ones, C940-F9D5
    {0xF9, 0xF9, 0x40, 0xD5, 1},
    {0xA1, 0xA2, 0x40, 0xFE, 0},  // symbols, A140-A3BF
    {0xA3, 0xA3, 0x40, 0xBF, 0},
};

struct LegacyEncoding {
  const char* name;
  std::span<const CodeBlock> blocks;
};

// Tried after UTF-8. Every Big5 pair is also a valid GBK pair, so the first
// that decodes is not necessarily right: each decoding is scored and the best
// one wins, GB18030 on a tie.
constexpr LegacyEncoding kLegacyEncodings[] = {{"GB18030", kGbkBlocks}, {"BIG5", kBig5Blocks}};

int PairWeight(std::span<const CodeBlock> blocks, uint8_t lead, uint8_t trail) {
  for (const CodeBlock& block : blocks)
    if (lead >= block.leadLow && lead <= block.leadHigh && trail >= block.trailLow &&
        trail <= block.trailHigh)
      return block.weight;
  return -1;
}

// How much the bytes, read as two-byte codes of the encoding, look like real
// text. Only called for bytes that the encoding decodes.
int TextScore(std::string_view bytes, std::span<const CodeBlock> blocks) {
  int score = 0;
  for (size_t at = 0; at < bytes.size();) {
    const auto lead = static_cast<uint8_t>(bytes[at]);
    if (lead < 0x80 || at + 1 >= bytes.size()) {
      ++at;
      continue;
    }
    const auto trail = static_cast<uint8_t>(bytes[at + 1]);
    if (trail >= 0x30 && trail <= 0x39) {  // a four-byte GB18030 code
      score -= 2;
      at += 4;
      continue;
    }
    score += PairWeight(blocks, lead, trail);
    at += 2;
  }
  return score;
}

// The length of the UTF-8 sequence starting at `at`, or 0 when it is not a
// well-formed one.
size_t SequenceLength(std::string_view bytes, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length;
  uint8_t low = 0x80, high = 0xBF;  // range of the first continuation byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (at + length > bytes.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  return length;
}

class Converter {
 public:
  explicit Converter(const char* from) : cd_(iconv_open("UTF-8", from)) {}
  ~Converter() {
    if (Valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The whole input converted, or nothing when any of it does not convert.
  std::optional<std::string> Convert(std::string_view bytes) {
    std::string input(bytes);
    std::string output(input.size() * 4 + 16, '\0');
    char* in = input.data();
    size_t inLeft = input.size();
    char* out = output.data();
    size_t outLeft = output.size();
    if (iconv(cd_, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) return std::nullopt;
    if (iconv(cd_, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1))
      return std::nullopt;
    output.resize(output.size() - outLeft);
    return output;
  }

 private:
  iconv_t cd_;
};

std::string FromLatin1(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto code = static_cast<uint8_t>(c);
    if (code < 0x80) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 | (code >> 6));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return text;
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

std::string ReadableText(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::optional<std::string> best;
  int bestScore = 0;
  for (const LegacyEncoding& encoding : kLegacyEncodings) {
    Converter converter(encoding.name);
    if (!converter.Valid()) continue;
    std::optional<std::string> text = converter.Convert(bytes);
    if (!text || !IsValidUtf8(*text)) continue;
    const int score = TextScore(bytes, encoding.blocks);
    if (!best || score > bestScore) {
      best = std::move(text);
      bestScore = score;
    }
  }
  return best ? *std::move(best) : FromLatin1(bytes);
}

}  // namespace component
