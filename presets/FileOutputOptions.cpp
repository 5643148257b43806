#include "FileOutputOptions.h"

#include "BatchRules.h"
#include "Catalogue.h"
#include "LetterBox.h"

namespace presets {

void BuildFileOutputOptions(const TSettingLists& lists, int row, int volumeValue,
                            const TSourceFacts& source, const TEncoderQuery& hasEncoder,
                            TOutputOptions& options) {
  InitOutputOptions(options);
  ApplyOutputFormat(lists, row, options, hasEncoder);
  options.AudioVolume = volumeValue;
  ApplyAspectChoice(lists.ComboAspectRatio.ItemIndex(), source.VideoSizeCell, options);
  ApplyLetterBox(lists, source.Width, source.Height, source.DisplayAspect, options);
  ApplySourceTags(source.Tags, options);
}

}  // namespace presets
