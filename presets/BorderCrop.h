// Cropping the black borders that the source's pictures carry (bars above and
// below a wide film, or beside a narrow one), for the entries whose size list
// offers it.
#pragma once

#include <functional>

#include "OptionRecords.h"
#include "SettingLists.h"

namespace presets {

// Rows and columns of black found at each edge of the source's picture.
struct TBorders {
  int Top = 0, Bottom = 0, Left = 0, Right = 0;
  bool operator==(const TBorders&) const = default;
};

using TBorderDetector = std::function<TBorders()>;

// Call after the aspect choice is applied. When the selected size asks for
// cropping and the output has video of the source's size, asks detect for the
// borders (only then) and crops them: each band rounded down to an even
// count, so 4:2:0 pictures keep even sizes and whole chroma rows. With the
// aspect choice "Original" the cropped picture keeps its own shape
// (AspectRatio becomes the cropped width to height, scaled by the source's
// pixel shape). Nothing changes when no border is found.
void ApplyBorderCrop(const TSettingLists& lists, const TBorderDetector& detect, int sourceWidth,
                     int sourceHeight, double sourceAspect, TOutputOptions& options);

}  // namespace presets
