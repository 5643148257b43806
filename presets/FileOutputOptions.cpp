/*
 * Builds one file's output record in a fixed order, so that each step sees the fields the earlier
 * steps wrote.
 */
#include "FileOutputOptions.h"

#include "BatchRules.h"
#include "Catalogue.h"
#include "LetterBox.h"
#include "ModernEntries.h"

namespace presets {

std::vector<std::string> BuildFileOutputOptions(const TSettingLists& lists, int row,
                                                int volumeValue, const TSourceFacts& source,
                                                const TCapsQuery& caps, TOutputOptions& options) {
  // An empty caps query makes every encoder count as present; otherwise a name exists when its
  // capabilities can be read.
  const TEncoderQuery hasEncoder = [&caps](const std::string& name) {
    TEncoderCaps ignored;
    return !caps || caps(name, ignored);
  };
  std::vector<std::string> notes;
  InitOutputOptions(options);
  if (ApplyOutputFormat(lists, row, options, hasEncoder, &notes)) {
    const auto fitted =
        FitToEncoders(options, {source.Width, source.Height, source.FrameRate}, caps);
    notes.insert(notes.end(), fitted.begin(), fitted.end());
  }
  options.AudioVolume = volumeValue;
  ApplyAspectChoice(lists.ComboAspectRatio.ItemIndex(), source.VideoSizeCell, options);
  ApplyBorderCrop(lists, source.DetectBorders, source.Width, source.Height, source.DisplayAspect,
                  options);
  // The letterbox reads options.FrameSize and options.AspectRatio as the fitting and the earlier
  // steps left them.
  ApplyLetterBox(lists, source.Width, source.Height, source.DisplayAspect, options);
  ApplyModernSourceFacts(lists, source, options);
  ApplySourceTags(source.Tags, options);
  return notes;
}

}  // namespace presets
