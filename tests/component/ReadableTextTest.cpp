#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ProbeText.h"
#include "ReadableText.h"
#include "TagCharset.h"
#include "TagFixture.h"

namespace {

using component::IsValidUtf8;
using component::ReadableText;

struct Utf8Case {
  const char* bytes;
  bool valid;
};

TEST(ReadableText, RecognisesWellFormedUtf8Only) {
  const Utf8Case cases[] = {
      {"plain ascii", true},
      {"\xE4\xB8\xAD\xE6\x96\x87", true},  // 中文
      {"\xF0\x9F\x98\x80", true},          // a four-byte character
      {"\xC0\x80", false},                 // overlong zero
      {"\xE0\x80\xAF", false},             // overlong slash
      {"\xED\xA0\x80", false},             // a surrogate
      {"\xF4\x90\x80\x80", false},         // above U+10FFFF
      {"\xE4\xB8", false},                 // cut short
      {"\x80", false},                     // a lone continuation byte
  };
  for (const Utf8Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

struct DecodeCase {
  std::string bytes;
  std::string text;
};

// The tags of one file are judged together, as people wrote them in one
// charset; each comes out as the same UTF-8 text.
TEST(ReadableText, TagsOfAFileInAnyCommonCharsetReadAsWritten) {
  for (const fixtures::TagCase& c : fixtures::TagCases()) {
    const fixtures::TagTexts bytes = fixtures::EncodedTags(c);
    const std::vector<std::string> texts =
        component::TagsAsUtf8({bytes.Title, bytes.Author, bytes.Copyright, bytes.Comment});
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ((fixtures::TagTexts{texts[0], texts[1], texts[2], texts[3]}), c.Text) << c.Charset;
  }
}

struct ForcedCase {
  std::string bytes;
  const char* charset;
  std::string text;
};

// The charset a person chooses wins over the guess; "Auto" guesses.
TEST(ReadableText, AChosenCharsetDecidesAndAutoDetects) {
  const ForcedCase cases[] = {
      {"\xD2\xF4\xC0\xD6\xD6\xAE\xC9\xF9", "GBK", "音乐之声"},
      {"\xB9\x71\xBC\x76", "Big5", "電影"},
      {"\x93\x8C\x8B\x9E", "Shift-JIS", "東京"},
      {"\xC7\xD1\xB1\xB9", "EUC-KR", "한국"},
      {"Caf\xE9", "windows-1252", "Café"},
      {"\xE4\xB8\xAD\xE6\x96\x87", "Auto", "中文"},  // UTF-8 stays as it is
      {"\xE4\xB8\xAD\xE6\x96\x87", "UTF-8", "中文"},
      {"\xD2\xF4\xC0\xD6\xD6\xAE\xC9\xF9 5156edu.com\xCA\xD5\xBC\xAF\xD5\xFB\xC0\xED", "Auto",
       "音乐之声 5156edu.com收集整理"},
      // Short texts alone: Chinese two-byte codes are not taken for Latin letters.
      {"\xD6\xD0\xCE\xC4", "Auto", "中文"},
      {"5156edu.com\xCA\xD5\xBC\xAF\xD5\xFB\xC0\xED", "Auto", "5156edu.com收集整理"},
      {"Caf\xE9", "Auto", "Café"},
      {std::string("cut\0rest", 8), "Auto", "cut"},       // the text ends at the first zero byte
      {"\xFF\xFE", "UTF-8", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // what does not convert is marked
  };
  for (const ForcedCase& c : cases)
    EXPECT_EQ(ReadableText(c.bytes, c.charset), c.text) << c.charset << " " << c.bytes;
}

TEST(ReadableText, EveryChoiceIsKnownToTheConverter) {
  ASSERT_EQ(component::TagCharsets().front().Name, "Auto");
  for (const component::TTagCharset& charset : component::TagCharsets()) {
    EXPECT_EQ(component::FindTagCharset(charset.Name), &charset);
    EXPECT_TRUE(IsValidUtf8(ReadableText("\xC4\xE3\xBA\xC3", charset.Name))) << charset.Name;
  }
  EXPECT_EQ(component::FindTagCharset("shift-jis")->Iconv, "CP932");
  EXPECT_EQ(component::FindTagCharset("KOI8-U-nope"), nullptr);
}

// A trail byte that one charset's converter only refuses when closing the
// text: nothing is read past the end.
TEST(ReadableText, AnUnfinishedLastCharacterIsMarked) {
  for (const component::TTagCharset& charset : component::TagCharsets())
    EXPECT_TRUE(IsValidUtf8(ReadableText("\xA2\xE8", charset.Name))) << charset.Name;
  EXPECT_EQ(ReadableText("ab\x82", "Shift-JIS"), "ab\xEF\xBF\xBD");
}

TEST(ReadableText, NeverGivesInvalidUtf8) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(static_cast<size_t>(random() % 24), '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 255 + 1);
    EXPECT_TRUE(IsValidUtf8(ReadableText(bytes))) << round;
    if (round % 10 != 0) continue;
    for (const component::TTagCharset& charset : component::TagCharsets())
      EXPECT_TRUE(IsValidUtf8(ReadableText(bytes, charset.Name))) << round << charset.Name;
  }
}

TEST(ProbeText, FrameRatesInTheirShortestForm) {
  const struct {
    int num, den;
    const char* text;
  } cases[] = {{25, 1, "25"},          {30, 1, "30"},          {30000, 1001, "29.97"},
               {24000, 1001, "23.98"}, {15000, 1001, "14.99"}, {47, 2, "23.5"},
               {15, 2, "7.5"},         {12, 1, "12"},          {0, 0, " "},
               {25, 0, " "},           {-25, 1, " "}};
  for (const auto& c : cases)
    EXPECT_EQ(component::FrameRateText(c.num, c.den), c.text) << c.num << "/" << c.den;
}

TEST(ProbeText, DurationsAsHoursMinutesSeconds) {
  const struct {
    int64_t micros;
    const char* text;
  } cases[] = {{138950000, "00:02:18"},       {0, "00:00:00"},
               {999999, "00:00:00"},          {(3 * 3600 + 61) * 1000000LL, "03:01:01"},
               {3723000000LL, "01:02:03"},    {59999999, "00:00:59"},
               {360000000000LL, "100:00:00"}, {INT64_MIN, "Unknown"},
               {-1000000, "Unknown"}};
  for (const auto& c : cases) EXPECT_EQ(component::DurationText(c.micros), c.text) << c.micros;
  EXPECT_EQ(component::VideoSizeText(576, 324), "576x324");
  EXPECT_EQ(component::VideoSizeText(640, 480), "640x480");
}

}  // namespace
