// The output-format list: its items (the 50 classic ones, then the modern
// group), separators, extensions, the input
// filter, and what picking an item does or does not change.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Catalogue.h"

using namespace presets;

namespace {

// Fourteen spaces then 41 dashes; kSeparatorItem must equal exactly this text.
const std::string kSep = std::string(14, ' ') + std::string(41, '-');

// One expected combo row: its text, and the extension that accepting it must set. An empty
// extension marks a separator, which accepting must refuse.
struct Item {
  std::string Text, Extension;  // separators have no extension
};

// The 55 rows in combo order: 49 formats and 6 separators. The last four formats, after the final
// separator, form the modern group.
const std::vector<Item> kItems = {
    {"AVI - Audio Video Interleave (*.avi)", "AVI"},
    {"AVI - DivX Video (*.avi)", "AVI"},
    {"AVI - Uncompress (*.avi)", "AVI"},
    {"AVI - XviD Video (*.avi)", "AVI"},
    {"DVD - VOB (*.vob)", "VOB"},
    {"FLV - Flash Video (*.flv)", "FLV"},
    {"MOV - QuickTime Video (*.mov)", "MOV"},
    {"MP4 - MPEG4 Video (*.mp4)", "MP4"},
    {"MPEG-1 Movie (*.mpg)", "MPG"},
    {"MPEG-2 Movie (*.mpg)", "MPG"},
    {"RM - Real Video (*.rm)", "RM"},
    {"SWF - Flash Swf (*.swf)", "SWF"},
    {"Super Video CD (*.mpg)", "MPG"},
    {"Video CD (*.mpg)", "MPG"},
    {"WMV - Windows Media Video (*.wmv)", "WMV"},
    {kSep, ""},
    {"3GP - Mobile Video Format (*.3gp)", "3GP"},
    {"3G2 - Mobile Video Format (*.3g2)", "3G2"},
    {kSep, ""},
    {"AAC - Advance Audio Coding (*.aac)", "AAC"},
    {"ASF - Advance Streaming Format (*.asf)", "ASF"},
    {"AU - SUN Audio (*.au)", "AU"},
    {"M4A - Mpeg4 Audio File (*.m4a)", "M4A"},
    {"MP2 - Mpeg Layer2 Audio (*.mp2)", "MP2"},
    {"MP3 - Mpeg Layer3 Audio (*.mp3)", "MP3"},
    {"OGG - Ogg Vorbis Audio (*.ogg)", "OGG"},
    {"RA - Real Audio (*.ra)", "RA"},
    {"WAV - Waveform Audio (*.wav)", "WAV"},
    {"WMA - Windows Media Audio (*.wma)", "WMA"},
    {kSep, ""},
    {"Apple TV (*.mp4)", "MP4"},
    {"iPhone (*.mp4)", "MP4"},
    {"iPhone Extra (640 x 480) (*.mp4)", "MP4"},
    {"iPod (*.mp4)", "MP4"},
    {"iPod Video For TV (*.mp4)", "MP4"},
    {"iPod Touch (*.mp4)", "MP4"},
    {"iPod Touch Extra (640 x 480) (*.mp4)", "MP4"},
    {kSep, ""},
    {"PSP Video (*.mp4)", "MP4"},
    {"PS3 Video (*.mp4)", "MP4"},
    {"Zune Mpeg4 Video (*.mp4)", "MP4"},
    {"Zune WMV Windows Media Video (*.wmv)", "WMV"},
    {kSep, ""},
    {"Archos AV500/GMini402 (*.avi)", "AVI"},
    {"Archos AV700 (*.avi)", "AVI"},
    {"BlackBerry MPEG-4 Video (*.mp4)", "MP4"},
    {"BlackBerry AVI Video (*.avi)", "AVI"},
    {"BlackBerry 3GP Video (*.3gp)", "3GP"},
    {"Creative Zen Vision (*.avi)", "AVI"},
    {"iRiver PMP100 (*.avi)", "AVI"},
    {kSep, ""},
    {"MP4 - H.264 / AAC Video (*.mp4)", "MP4"},
    {"MKV - H.265 / Opus Video (*.mkv)", "MKV"},
    {"WEBM - VP9 / Opus Video (*.webm)", "WEBM"},
    {"OPUS - Opus Audio (*.opus)", "OPUS"},
};

// A fresh TSettingLists with only the output-format list filled, the state each test here starts
// from.
TSettingLists FilledLists() {
  TSettingLists lists;
  FillOutputFormatCombo(lists);
  return lists;
}

}  // namespace

TEST(OutputFormatList, HoldsTheClassicFiftyItemsThenTheModernGroupInOrder) {
  const TSettingLists lists = FilledLists();
  const TComboModel& combo = lists.ComboOutputFormat;
  ASSERT_EQ(combo.Count(), 55);
  for (int i = 0; i < 55; ++i) EXPECT_EQ(combo.Items()[i], kItems[i].Text) << "item " << i;
  // The drop-down shows all 55 rows at once, and the first format is selected right after filling.
  EXPECT_EQ(combo.DropDownCount(), 55);
  EXPECT_EQ(combo.ItemIndex(), 0);
  EXPECT_EQ(combo.Text(), "AVI - Audio Video Interleave (*.avi)");
}

TEST(OutputFormatList, SeparatorsSitBetweenTheGroups) {
  const TSettingLists lists = FilledLists();
  std::vector<int> separators;
  for (int i = 0; i < lists.ComboOutputFormat.Count(); ++i)
    if (IsSeparatorItem(lists.ComboOutputFormat.Items()[i])) separators.push_back(i);
  // Index 15 follows the fifteen video formats, 18 follows the two mobile ones, 29 follows the ten
  // audio ones, and so on.
  EXPECT_EQ(separators, (std::vector<int>{15, 18, 29, 37, 42, 50}));
  EXPECT_EQ(kSeparatorItem, kSep);
  // IsSeparatorItem needs exactly fourteen leading spaces before the dashes, however few dashes
  // follow; thirteen is not enough.
  EXPECT_TRUE(IsSeparatorItem(std::string(14, ' ') + "----"));
  EXPECT_FALSE(IsSeparatorItem(std::string(13, ' ') + "----"));
  EXPECT_FALSE(IsSeparatorItem("MPEG-1 Movie (*.mpg)"));
}

TEST(OutputFormatList, AcceptingAnEntrySetsItsExtension) {
  TSettingLists lists = FilledLists();
  for (int i = 0; i < std::ssize(kItems); ++i) {
    if (kItems[i].Extension.empty()) continue;
    // The combo is selected by index and SelectOutputFormat then reads that selection, so the two
    // calls must come in this order. Separator rows are skipped since they set nothing.
    lists.ComboOutputFormat.Select(i);
    ASSERT_TRUE(SelectOutputFormat(lists)) << kItems[i].Text;
    EXPECT_EQ(lists.OutputExtension, kItems[i].Extension) << kItems[i].Text;
  }
}

TEST(OutputFormatList, CatalogueNamesAreUniqueAndExtensionsShared) {
  std::set<std::string_view> names;
  std::map<std::string_view, int> perExtension;
  // One catalogue entry per non-separator row. FindOutputFormat must return the address of that
  // very entry, and its lookup matches text exactly.
  for (const auto& entry : OutputFormatCatalogue()) {
    EXPECT_TRUE(names.insert(entry.DisplayName).second) << entry.DisplayName;
    EXPECT_EQ(FindOutputFormat(entry.DisplayName), &entry);
    ++perExtension[entry.Extension];
  }
  EXPECT_EQ(names.size(), 49u);
  // Extensions are shared by many entries, so an extension alone never identifies an entry.
  EXPECT_EQ(perExtension["MP4"], 13);
  EXPECT_EQ(perExtension["AVI"], 9);
  EXPECT_EQ(perExtension["MPG"], 4);
  EXPECT_EQ(perExtension["WMV"], 2);
  EXPECT_EQ(perExtension["3GP"], 2);
  EXPECT_EQ(FindOutputFormat("mp4 - mpeg4 video (*.mp4)"), nullptr);  // case-sensitive
  // A separator text is never found as a format.
  EXPECT_EQ(FindOutputFormat(kSeparatorItem), nullptr);
}

// The first pair keeps its text; RealAudio has a pair of its own after it.
TEST(OutputFormatList, InputFilterAdmitsRealMediaAndRealAudioOnly) {
  std::string filter = "old";
  // The earlier content of the argument is replaced, not appended to. The result is
  // text-and-pattern pairs joined by bars, ending with a bar.
  GetInputFileFilter(filter);
  EXPECT_EQ(filter,
            "All Supported Files (*.rm;*.rmvb;*.ram)|*.rm;*.rmvb;*.ram|"
            "RealAudio Files (*.ra)|*.ra|");
}

TEST(OutputFormatList, PickingASeparatorOrNothingChangesNothing) {
  TSettingLists lists = FilledLists();
  lists.ComboOutputFormat.Select(7);
  // Accepting item 7 with previous index 0 returns the new index, 7.
  ASSERT_EQ(OutputFormatChanged(lists, 0), 7);
  lists.ComboVideoBitrate.SelectText("2500 Kbps");  // a pick of the user's
  // The snapshot includes the user's bitrate pick, so a later refill of the lists would show up as
  // a difference.
  const TSettingLists accepted = lists;
  for (int separator : {15, 18, 29, 37, 42, -1}) {
    lists.ComboOutputFormat.Select(separator);
    EXPECT_FALSE(SelectOutputFormat(lists));
    // A separator or no selection (-1) is refused and the previous index 7 comes back. The lists
    // must then equal the snapshot taken while item 7 was accepted.
    EXPECT_EQ(OutputFormatChanged(lists, 7), 7) << separator;
    EXPECT_TRUE(lists == accepted) << "item " << separator << " changed the lists";
  }
}

TEST(OutputFormatList, ApplyWithoutAnEntryLeavesTheRecord) {
  TSettingLists lists = FilledLists();
  lists.ComboOutputFormat.Select(15);
  TOutputOptions options;
  options.VideoCodec = "untouched";
  // With a separator selected no entry applies, so ApplyOutputFormat returns false and writes
  // nothing into the record.
  EXPECT_FALSE(ApplyOutputFormat(lists, 0, options, {}));
  EXPECT_EQ(options.VideoCodec, "untouched");
  // -1 is the bitrate a freshly constructed TOutputOptions holds, so this shows the field was not
  // written.
  EXPECT_EQ(options.AudioBitrate, -1);
}

TEST(OutputFormatList, FlvAndSwfDifferOnlyInTheExtension) {
  TSettingLists flv = FilledLists(), swf = FilledLists();
  flv.ComboOutputFormat.SelectText("FLV - Flash Video (*.flv)");
  swf.ComboOutputFormat.SelectText("SWF - Flash Swf (*.swf)");
  ASSERT_TRUE(SelectOutputFormat(flv) && SelectOutputFormat(swf));
  EXPECT_EQ(flv.OutputExtension, "FLV");
  EXPECT_EQ(swf.OutputExtension, "SWF");
  // Copying only the extension and the format combo from flv makes the two equal, so both entries
  // fill every other list the same way.
  swf.OutputExtension = flv.OutputExtension;
  swf.ComboOutputFormat = flv.ComboOutputFormat;
  EXPECT_TRUE(flv == swf);
  // Both entries also translate through the same preset key.
  EXPECT_EQ(FindOutputFormat("FLV - Flash Video (*.flv)")->PresetKey.Translate,
            FindOutputFormat("SWF - Flash Swf (*.swf)")->PresetKey.Translate);
}
