// A file's output record, built the way the batch drivers (window and command
// line) build it before each file: the defaults, the selected entry's
// translation, then the volume, the aspect and the letterbox, and the
// source's tags.
#pragma once

#include <string>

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
  TSourceTags Tags;          // carried into the output's tags
};

// May throw EConvertError from the translation (the fields written so far
// stay in `options`).
void BuildFileOutputOptions(const TSettingLists& lists, int row, int volumeValue,
                            const TSourceFacts& source, const TEncoderQuery& hasEncoder,
                            TOutputOptions& options);

}  // namespace presets
