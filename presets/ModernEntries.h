// The modern entries at the end of the output list (H.264/AAC MP4, H.265/Opus
// Matroska, VP9/Opus WebM, Opus audio): their setting choices and their
// translation. Quality-based rate control by default, the source's own frame
// times and sample rate on "Auto", black borders cropped unless the full
// picture is chosen, and the encoders' own threads when one conversion runs.
#pragma once

#include <string>
#include <string_view>

#include "ChoicePresets.h"
#include "FileOutputOptions.h"
#include "OptionRecords.h"
#include "SettingLists.h"

namespace presets {

// First item of these entries' video bitrate list: constant quality.
inline constexpr std::string_view kQualityBitrateItem = "Auto (Quality)";
// First item of their size list: the source's picture with its black borders
// cropped. "Original Video Size" keeps the full picture.
inline constexpr std::string_view kCroppedSizeItem = "Auto (Black Borders Cropped)";

// "mp4" (H.264/AAC), "mkv" (H.265/Opus), "webm" (VP9/Opus).
TChoicePreset ModernVideoChoices(std::string_view variant);
TChoicePreset OpusAudioChoices(std::string_view variant);

// Writes codecs, size, frame rate, bit rates, sample rate, channels and the
// encoder settings (ExtOptions, one name=value per line) of these entries.
void TranslateModernSettings(const TSettingLists& lists, int RowIndex, TOutputOptions& options);

// Whether the selected size asks for the black borders to be cropped.
bool WantsBorderCrop(const TSettingLists& lists);

// The audio bit rate "Auto" stands for with this encoder and channel count:
// the encoder's usual rate per channel, or, when the source's audio bit rate
// is known (above 0), twice that rounded to kbit/s, within the encoder's
// floor and its usual rate.
int AutoAudioBitrate(std::string_view encoder, int channels, int sourceBitrate = 0);

// Whether the selected entry of the output list is one of these.
bool IsModernEntrySelected(const TSettingLists& lists);

// For the video encoders of these entries: with one conversion at a time the
// encoder uses the machine's cores, with several each encoder keeps one
// thread. Appends the encoder's lines to ExtOptions; other entries and
// encoders are left as they are.
void ApplyCodecThreads(const TSettingLists& lists, int conversionsAtOnce, TOutputOptions& options);

// For these entries, what the source says: the codec threads for the number
// of conversions at once, the "Auto" audio bit rate fitted to the source's,
// and the "Auto" sample rate kept at the source's where the encoder takes it.
// Other entries are left as they are.
void ApplyModernSourceFacts(const TSettingLists& lists, const TSourceFacts& source,
                            TOutputOptions& options);

}  // namespace presets
