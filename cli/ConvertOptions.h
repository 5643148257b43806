// The arguments of `reelshift-cli convert`: what to convert, into which
// catalogue entry with which setting choices, where to, and how many at once.
#pragma once

#include <string>
#include <vector>

namespace cli {

// --set LIST=ITEM: one pick in a setting list after the entry's preset ran.
struct TSettingChoice {
  std::string List;
  std::string Item;
};

struct TConvertRequest {
  std::string Format = "0";  // the entry's exact list text or its position
  std::string OutputFolder = ".";
  bool Overwrite = false;
  std::vector<TSettingChoice> Settings;
  int Volume = 5;      // track-bar position 0..10
  int AspectItem = 0;  // ComboAspectRatio: 0 original, 1 4:3, 2 16:9
  bool LetterBox = false;
  int Jobs = 1;
  bool Recursive = false;
  std::string LogFile;
  bool SkipExisting = false;  // leave an output that is there and complete
  std::string ReportFile;     // a JSON line per file is appended there
  std::string Shard;          // "K/N" or "auto"; empty: every file
  std::string TagEncoding = "Auto";  // the charset of the sources' tags
  int FetchLimitMiB = 4096;          // the longest body a .ram pointer's web address may send
  std::vector<std::string> Inputs;
  bool Help = false;  // -h, --help: show the usage and do nothing else
};

inline constexpr const char* kConvertUsage =
    "usage: reelshift-cli convert [options] FILE_OR_FOLDER...\n"
    "  -f, --format TEXT|N      catalogue entry by its list text or position (see `formats`)\n"
    "  -o, --output-folder DIR  where the outputs go (default: the current folder)\n"
    "      --overwrite          replace existing outputs instead of numbering new ones\n"
    "      --set LIST=ITEM      pick an item of a setting list, e.g. ComboAudioChannels=Mono\n"
    "      --volume P           volume position 0..10 (default 5, 100%)\n"
    "      --aspect original|4:3|16:9\n"
    "      --letterbox          keep the picture's aspect inside the chosen size\n"
    "  -j, --jobs N             convert up to N files at once (default 1)\n"
    "  -r, --recursive          convert the .rm, .rmvb, .ram and .ra files inside the folders\n"
    "      --log FILE           write every log line of every file there\n"
    "      --skip-existing      leave an output that exists and is complete (its duration\n"
    "                           within 0.5 s of the source's); convert an incomplete one\n"
    "                           again under the same name (no effect with --overwrite)\n"
    "      --report FILE        append one JSON line per file as it ends (see `report`)\n"
    "      --shard K/N|auto     convert only part K of N of the files (auto: this task of\n"
    "                           a Slurm job array); parts never share an output\n"
    "      --tag-encoding NAME  charset of the sources' tags: Auto (detect, the default), UTF-8,\n"
    "                           GBK, GB18030, Big5, Shift-JIS, EUC-KR, Windows-1252, ...\n"
    "      --fetch-limit MIB    the most a .ram pointer's http(s) address may send (default 4096)\n"
    "  -h, --help               show this text\n"
    "exit status: 0 every file done or skipped, 1 a file failed or was aborted, or a\n"
    "  folder was skipped, 2 bad arguments (nothing converted), 130 stopped (Ctrl-C)\n";

// Reads convert's arguments into request; false with a message for a person.
bool ParseConvertArguments(int argc, char** argv, TConvertRequest& request, std::string& error);

}  // namespace cli
