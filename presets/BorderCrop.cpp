/*
 * Crops black borders from a file's output when the selected size asks for it: the detector's four
 * bands are each rounded down to even and written to the crop fields, and with the "Original"
 * aspect choice AspectRatio is recomputed for the cropped picture.
 */
#include "BorderCrop.h"

#include <cmath>
#include <cstdio>

#include "ModernEntries.h"

namespace presets {
namespace {

int EvenBand(int band) {
  // Negative counts become 0 and an odd count loses one row: 7 gives 6, -3 gives 0.
  return band > 0 ? band / 2 * 2 : 0;
}

std::string AspectText(double aspect) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", aspect);
  return text;
}

}  // namespace

void ApplyBorderCrop(const TSettingLists& lists, const TBorderDetector& detect, int sourceWidth,
                     int sourceHeight, double sourceAspect, TOutputOptions& options) {
  if (!WantsBorderCrop(lists) || !detect || options.DisableVideo || !options.FrameSize.empty())
    return;
  if (sourceWidth <= 0 || sourceHeight <= 0) return;
  const TBorders found = detect();
  const TBorders bands{EvenBand(found.Top), EvenBand(found.Bottom), EvenBand(found.Left),
                       EvenBand(found.Right)};
  const int width = sourceWidth - bands.Left - bands.Right;
  const int height = sourceHeight - bands.Top - bands.Bottom;
  if (bands == TBorders{} || width <= 0 || height <= 0) return;
  options.CropTop = bands.Top;
  options.CropBottom = bands.Bottom;
  options.CropLeft = bands.Left;
  options.CropRight = bands.Right;
  if (lists.ComboAspectRatio.Text() != "Original") return;
  const double storedAspect = double(sourceWidth) / sourceHeight;
  const double pixelShape =
      std::isfinite(sourceAspect) && sourceAspect > 0 ? sourceAspect / storedAspect : 1.0;
  // Example: 720x576 flagged 16:9 has pixel shape 1.7778 / 1.25 = 1.4222; cropping 72 rows top and
  // bottom gives 1.4222 * 720 / 432, written "2.3704".
  options.AspectRatio = AspectText(pixelShape * width / height);
}

}  // namespace presets
