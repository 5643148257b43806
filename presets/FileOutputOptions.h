// A file's output record, built the way the batch drivers (window and command
// line) build it before each file: the defaults, the selected entry's
// translation, then the volume, the aspect and the letterbox.
#pragma once

#include <string>
#include <vector>

#include "EncoderFit.h"
#include "EncoderStandIns.h"
#include "OptionRecords.h"
#include "SettingLists.h"

namespace presets {

// What the driver knows of the source from probing it.
struct TSourceFacts {
  std::string VideoSizeCell;  // the "Video Size" text: "576x324", " " without video, ""
  int Width = 0;
  int Height = 0;
  double DisplayAspect = 0;  // 0: not known
  double FrameRate = 0;      // frames per second of its video; 0: not known
};

// May throw EConvertError from the translation (the fields written so far
// stay in `options`). Encoders the build lacks get their stand-ins; values
// the encoders cannot take are fitted only by the limits the libraries do
// not list (see the overload below).
std::vector<std::string> BuildFileOutputOptions(const TSettingLists& lists, int row,
                                                int volumeValue, const TSourceFacts& source,
                                                const TEncoderQuery& hasEncoder,
                                                TOutputOptions& options);

// The same, with the encoders' capabilities from the loaded libraries: the
// chosen values are fitted to them (EncoderFit.h) before the volume, aspect
// and letterbox. Returns the stand-ins and adjustments made, one line each.
std::vector<std::string> BuildFileOutputOptions(const TSettingLists& lists, int row,
                                                int volumeValue, const TSourceFacts& source,
                                                const TCapsQuery& caps, TOutputOptions& options);

}  // namespace presets
