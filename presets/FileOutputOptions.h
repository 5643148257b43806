// A file's output record, built the way the batch drivers (window and command
// line) build it before each file: the defaults, the selected entry's
// translation, then the volume, the aspect, the border crop, the letterbox,
// for the modern entries the codec threads and the source's audio, and the
// source's tags.
#pragma once

#include <string>
#include <vector>

#include "BorderCrop.h"
#include "EncoderFit.h"
#include "EncoderStandIns.h"
#include "OptionRecords.h"
#include "SettingLists.h"
#include "SourceTags.h"

namespace presets {

// What the driver knows of the source from probing it.
struct TSourceFacts {
  std::string VideoSizeCell;  // the "Video Size" text: "576x324", " " without video, ""
  int Width = 0;
  int Height = 0;
  double DisplayAspect = 0;  // 0: not known
  double FrameRate = 0;      // frames per second of its video; 0: not known
  // Finds the black borders of the source's pictures; asked only when the
  // chosen entry crops them. Empty: no detection.
  TBorderDetector DetectBorders;
  // How many conversions the driver runs at once (the command line's -j);
  // with one, the encoders of the modern entries use the machine's cores.
  int ConversionsAtOnce = 1;
  // The source's first audio stream; 0: unknown.
  int AudioSampleRate = 0;
  int AudioBitrate = 0;
  TSourceTags Tags;  // carried into the output's tags
};

// The output record of one row: the entry's translation (encoders the
// libraries lack get their stand-ins), the chosen values fitted to the
// encoders' capabilities (EncoderFit.h; an empty query fits only by the
// limits the libraries do not list), then the volume, aspect, letterbox and
// the source's facts and tags. Returns the stand-ins and adjustments made,
// one line each. May throw EConvertError from the translation (the fields
// written so far stay in `options`).
std::vector<std::string> BuildFileOutputOptions(const TSettingLists& lists, int row,
                                                int volumeValue, const TSourceFacts& source,
                                                const TCapsQuery& caps, TOutputOptions& options);

}  // namespace presets
