#include "EncoderStandIns.h"

#include <string_view>

namespace presets {
namespace {

struct TStandIn {
  std::string_view Name;
  std::string_view Codec;          // what the name encodes
  std::string_view Candidates[3];  // in order of preference; empty ends the row
  std::string_view OtherCodec;     // the candidate that encodes another codec, if any
};

// The one table of stand-ins. "vorbis" prefers libvorbis even when the
// built-in encoder exists: that one is experimental and refuses to open
// without a strictness override. 3GP and 3G2 also carry AAC when no AMR-NB
// encoder is there.
constexpr TStandIn kStandIns[] = {
    {"libfaac", "aac", {"libfaac", "aac"}, ""},
    {"libamr_nb", "amr_nb", {"libamr_nb", "libopencore_amrnb", "aac"}, "aac"},
    {"vorbis", "vorbis", {"libvorbis", "vorbis"}, ""},
};

bool Has(const TEncoderQuery& hasEncoder, std::string_view name) {
  return !hasEncoder || hasEncoder(std::string(name));
}

}  // namespace

std::string EncoderStandIn(const std::string& name, const TEncoderQuery& hasEncoder) {
  for (const auto& row : kStandIns) {
    if (row.Name != name) continue;
    for (auto candidate : row.Candidates)
      if (!candidate.empty() && Has(hasEncoder, candidate)) return std::string(candidate);
  }
  return name;
}

void ApplyEncoderStandIns(TOutputOptions& options, const TEncoderQuery& hasEncoder,
                          std::vector<std::string>* notes) {
  for (std::string* name : {&options.VideoCodec, &options.AudioCodec}) {
    if (name->empty()) continue;
    const std::string chosen = EncoderStandIn(*name, hasEncoder);
    if (notes)
      for (const auto& row : kStandIns)
        if (row.Name == *name && !row.OtherCodec.empty() && row.OtherCodec == chosen)
          notes->push_back("no " + std::string(row.Codec) + " encoder (" + *name +
                           ") in the libraries: using " + chosen);
    *name = chosen;
  }
}

}  // namespace presets
