// Where a container keeps the `-author` text. Muxers of this library
// generation read it from "author" only where the format has an author field
// of its own (RealMedia, ASF, QuickTime, 3GP, FLV's free keys); the others
// name the same person "artist" (MP4's and M4A's item list, ID3v2, RIFF INFO,
// Vorbis comments, Matroska), where the older generation put its author.
#pragma once

#include <string_view>

namespace engine {

// The metadata key for the author in the muxer named `muxerName`.
const char* AuthorKey(std::string_view muxerName);

}  // namespace engine
