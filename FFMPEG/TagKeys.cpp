#include "TagKeys.h"

namespace engine {

namespace {

// Muxers whose players read the author as the artist.
constexpr std::string_view kArtistMuxers[] = {"mp4", "ipod", "psp",  "mp3",      "avi", "wav",
                                              "ogg", "oga",  "opus", "matroska", "webm"};

}  // namespace

const char* AuthorKey(std::string_view muxerName) {
  for (std::string_view name : kArtistMuxers)
    if (name == muxerName) return "artist";
  return "author";
}

}  // namespace engine
