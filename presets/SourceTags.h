// The source's tags carried into its output: title, author, copyright and
// comment, as UTF-8 text, into the output record's tag fields.
#pragma once

#include <string>

#include "OptionRecords.h"

namespace presets {

struct TSourceTags {
  std::string Title, Author, Copyright, Comment;  // UTF-8; empty: none
};

// Writes each non-empty tag into its field, cut to the 511 bytes the
// container takes at most, never inside a character.
void ApplySourceTags(const TSourceTags& tags, TOutputOptions& options);

}  // namespace presets
