/*
 * Derives encoder parameters from requested values: the supported frame rate nearest a wanted one,
 * how many entries of an encoder's rate list may be used, and a sample aspect ratio for a frame
 * aspect at a given picture size.
 */
#include "StreamParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine {

AVRational NearestSupportedRate(const AVRational* list, AVRational wanted, int usable) {
  AVRational best = list[0];
  AVRational bestError = {2147483647, 1};
  // The distance |wanted − r| is formed exactly in 64 bits, then reduced to a fraction within
  // INT_MAX. The strict < keeps the earlier entry on a tie, and an empty list returns its {0,0}
  // terminator.
  for (const AVRational* r = list; r->den != 0 && r - list < usable; ++r) {
    AVRational error;
    ml::av_reduce(&error.num, &error.den,
                  static_cast<int64_t>(wanted.num) * r->den -
                      static_cast<int64_t>(r->num) * wanted.den,
                  static_cast<int64_t>(wanted.den) * r->den, 2147483647);
    error.num = std::abs(error.num);
    if (av_cmp_q(error, bestError) < 0) {
      best = *r;
      bestError = error;
    }
  }
  return best;
}

int UsableFrameRates(const AVCodecContext* codec) {
  constexpr int kStandardMpegRates = 8;
  const bool mpeg1 = codec->codec_id == AV_CODEC_ID_MPEG1VIDEO;
  // 8 limits the search to the standard MPEG-1 rates; 1 << 30 exceeds any list, so the terminator
  // ends the search.
  return mpeg1 && codec->strict_std_compliance > FF_COMPLIANCE_UNOFFICIAL ? kStandardMpegRates
                                                                           : 1 << 30;
}

// The denominator is a power of two chosen from the value's magnitude; its
// shift wraps at 32 bits, as the sizes have always been computed here.
AVRational SampleAspect(float frameAspect, int width, int height) {
  const double d = static_cast<double>(frameAspect) * height / width;
  const int e = std::max(0, static_cast<int>(std::nearbyint(std::log2(std::fabs(d) + 1e-20))));
  // Example: 4:3 at 720x576 gives d ≈ 1.067, so e is 0 and the denominator 2^29; reduction within
  // 255 then yields 16/15.
  const int64_t denominator = int64_t{1} << ((61 - e) % 32);
  const int64_t numerator = std::llrint(d * static_cast<double>(denominator) + 0.5);
  AVRational sar;
  ml::av_reduce(&sar.num, &sar.den, numerator, denominator, 255);
  return sar;
}

}  // namespace engine
