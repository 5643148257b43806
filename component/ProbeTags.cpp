/*
 * Turns the text tags of a media file into UTF-8 strings and into a readable block of lines.
 * ReadTagTexts loads the file into the probe, reads its format information and unloads it, then
 * passes the fixed-size tag fields to ProbeTagTexts, which converts all six in one TagsAsUtf8 call
 * with the given charset. TagLines prints the non-empty tags in a fixed order taken from a table
 * of names and member pointers.
 */
#include "ProbeTags.h"

#include <cstring>
#include <exception>
#include <vector>

#include "TagCharset.h"

namespace component {

namespace {

template <size_t N>
std::string_view Field(const char (&text)[N]) {
  // strnlen is bounded by the array size, so a field that fills its array without a terminator
  // gives all N characters and no more.
  return std::string_view(text, strnlen(text, N));
}

struct TTagLine {
  const char* Name;
  std::string TTagTexts::*Text;
};

// The order of this table sets the order of the lines TagLines writes.
constexpr TTagLine kLines[] = {
    {"Title", &TTagTexts::Title},         {"Author", &TTagTexts::Author},
    {"Copyright", &TTagTexts::Copyright}, {"Comment", &TTagTexts::Comment},
    {"Album", &TTagTexts::Album},         {"Genre", &TTagTexts::Genre},
};

}  // namespace

TTagTexts ProbeTagTexts(const TFormatInfo& info, std::string_view charset) {
  const std::vector<std::string> texts =
      TagsAsUtf8({Field(info.Title), Field(info.Author), Field(info.Copyright), Field(info.Comment),
                  Field(info.Album), Field(info.Genre)},
                 charset);
  // The indexes follow the order of the six fields passed above.
  return {texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]};
}

TTagTexts ReadTagTexts(TAVProbe& probe, const std::string& path, std::string_view charset) {
  try {
    // A file the probe cannot load gives empty tags.
    if (!probe.LoadFile(path)) return {};
  } catch (const std::exception&) {  // the libraries are not loaded: no tags to tell
    return {};
  }
  TFormatInfo info;
  probe.GetFormatInfo(info);
  // The format information is read before unloading, so the probe is free for the next file.
  probe.Unload();
  return ProbeTagTexts(info, charset);
}

std::string TagLines(const TTagTexts& tags) {
  std::string text;
  for (const TTagLine& line : kLines) {
    const std::string& value = tags.*line.Text;
    if (value.empty()) continue;
    // Title "A" and Genre "Rock" with the rest empty give "Title: A\nGenre: Rock", with no
    // trailing line feed.
    if (!text.empty()) text += "\n";
    text += std::string(line.Name) + ": " + value;
  }
  return text;
}

}  // namespace component
