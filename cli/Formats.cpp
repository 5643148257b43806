// reelshift-cli formats: the 50 items of the output-format list with their
// positions (what -f N takes) and extensions; with a position or an entry's
// text, that entry's setting lists after its preset ran, each item quoted as
// --set LIST=ITEM takes it, the default marked.
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "Catalogue.h"
#include "Commands.h"
#include "ConvertSettings.h"

namespace cli {

namespace {

// The lists an entry's preset fills or selects in.
constexpr std::string_view kPresetLists[] = {
    "ComboVideoCodec",     "ComboVideoSize",     "ComboVideoBitrate",
    "ComboVideoFramerate", "ComboAudioCodec",    "ComboAudioBitrate",
    "ComboSamplingRate",   "ComboAudioChannels", "ComboAspectRatio"};

std::string LowerExtension(std::string_view extension) {
  std::string text = ".";
  for (char c : extension) text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void ListEntries() {
  const auto items = presets::OutputFormatItems();
  for (size_t i = 0; i < items.size(); ++i) {
    const presets::TheAVCodec* entry = presets::FindOutputFormat(items[i]);
    if (!entry) {
      std::printf("%2zu  ----  ----------------------------------------\n", i);
      continue;
    }
    const std::string text(items[i]);
    std::printf("%2zu  %-5s %s\n", i, LowerExtension(entry->Extension).c_str(), text.c_str());
  }
}

void ShowList(const presets::TComboModel& list) {
  std::printf("%s\n", list.Name().c_str());
  if (list.Count() == 0) std::printf("    (no items)\n");
  for (int i = 0; i < list.Count(); ++i)
    std::printf("  %c \"%s\"\n", i == list.ItemIndex() ? '*' : ' ', list.Items()[i].c_str());
}

int ShowEntry(const std::string& format) {
  std::string error;
  const int position = FindFormatPosition(format, error);
  if (position < 0) {
    std::fprintf(stderr, "reelshift-cli formats: %s\n", error.c_str());
    return 2;
  }
  presets::TSettingLists lists;
  presets::FillOutputFormatCombo(lists);
  lists.ComboOutputFormat.Select(position);
  presets::SelectOutputFormat(lists);
  std::printf("%d  %s  %s\n", position, lists.ComboOutputFormat.Text().c_str(),
              LowerExtension(lists.OutputExtension).c_str());
  std::printf("(* the default; convert -f %d --set LIST=ITEM picks another)\n", position);
  for (std::string_view name : kPresetLists) ShowList(*lists.Find(name));
  return 0;
}

}  // namespace

int Formats(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr, "usage: reelshift-cli formats [POSITION|TEXT]\n");
    return 2;
  }
  if (argc == 1) return ShowEntry(argv[0]);
  ListEntries();
  return 0;
}

}  // namespace cli
