// reelshift-cli: the batch work of Reelshift without a window.
#include <cstdio>
#include <cstring>
#include <string>

#include "Commands.h"

namespace {

// One subcommand: the word compared with argv[1], its entry point, and its line in the usage text.
struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* usage;
};

// The order here is the order of the usage lines; main takes the first name that matches.
constexpr Command kCommands[] = {
    {"selfcheck", cli::SelfCheck, "selfcheck [FILE]   load the media libraries and report them"},
    {"transcode", cli::Transcode,
     "transcode [OPTION [VALUE]]... -i INPUT [OPTION [VALUE]]... OUTPUT"},
    {"probe", cli::Probe, "probe FILE...      show what each media file holds"},
    {"convert", cli::Convert,
     "convert [OPTION]... FILE_OR_FOLDER...  convert files (convert --help)"},
    {"formats", cli::Formats,
     "formats [N|TEXT]   the output formats that convert -f takes, or entry N's lists"},
    {"report", cli::Report, "report [--csv] FILE...  merge convert --report files into a summary"},
};

constexpr const char* kExitStatuses =
    "exit status: 0 success; 1 some file failed or was aborted (convert: or a folder was\n"
    "  skipped); 2 bad arguments; 130 stopped by Ctrl-C or SIGTERM\n";

void PrintUsage(std::FILE* out) {
  std::fprintf(out, "usage: reelshift-cli COMMAND [ARGS]\n");
  for (const Command& c : kCommands) std::fprintf(out, "  %s\n", c.usage);
  std::fprintf(out, "  --help, -h         show this text\n  --version          show the version\n");
  std::fputs(kExitStatuses, out);
}

// Used for a missing or unknown command: the usage goes to stderr and the status is 2.
int Usage() {
  PrintUsage(stderr);
  return 2;
}

// The program's own options, before any command.
int ProgramOption(const char* word) {
  if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
    PrintUsage(stdout);
    return 0;
  }
  if (std::strcmp(word, "--version") == 0) {
    std::printf("reelshift-cli %s\n", REELSHIFT_VERSION);
    return 0;
  }
  // -1 tells main the word is no program option, so it is looked up as a command; 0 or more is the
  // status to exit with.
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (const int status = ProgramOption(argv[1]); status >= 0) return status;
  for (const Command& c : kCommands)
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
  std::fprintf(stderr, "unknown command: %s\n", argv[1]);
  return Usage();
}
