// A probed file's tags as text for a person and for the output's tags: all
// tags of the file judged together for their charset (TagCharset.h).
#pragma once

#include <string>
#include <string_view>

#include "AVProbe.h"

namespace component {

struct TTagTexts {
  std::string Title, Author, Copyright, Comment, Album, Genre;  // UTF-8
};

// `charset`: a name of TagCharsets(); "Auto" detects.
TTagTexts ProbeTagTexts(const TFormatInfo& info, std::string_view charset = "Auto");

// Probes the file for its tags alone and closes it again; empty texts when it
// cannot be probed.
TTagTexts ReadTagTexts(TAVProbe& probe, const std::string& path, std::string_view charset = "Auto");

// The non-empty tags, one "Name: text" line each, in the order of TTagTexts.
std::string TagLines(const TTagTexts& tags);

}  // namespace component
