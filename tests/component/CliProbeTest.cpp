// reelshift-cli probe, run as a program.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "ComponentTestSupport.h"

namespace {

// Result of one CLI run: stdout and stderr together, and the exit code, which stays -1 when the
// pipe could not be opened or the process did not exit normally.
struct ProbeRun {
  std::string output;
  int status = -1;
};

// Runs the probe subcommand through the shell with stderr merged into stdout (2>&1), so error text
// lands in `output` in the order it was printed; the arguments reach the shell as given, so
// callers quote each path.
ProbeRun RunProbe(const std::string& arguments) {
  const std::string command = std::string(REELSHIFT_CLI_PATH) + " probe " + arguments + " 2>&1";
  ProbeRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  // Reads in 4096-byte chunks until fread returns 0 at the end of the stream; appending by count
  // keeps any zero bytes in the text.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.output.append(buffer, n);
  const int status = pclose(pipe);
  // A process ended by a signal has no exit code and is reported as -1, which matches neither the
  // 0 nor the 1 the tests expect.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Single quotes make the shell pass a path holding spaces as one argument.
std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

// What the probe prints for one file: its facts, or the error that follows
// the "File:" line when it cannot be probed.
struct SharedFile {
  const char* name;
  const char* size;
  const char* rate;
  const char* duration;
  const char* streams;
  const char* tags;   // the readable Title and Author lines, when the file has them
  const char* error;  // after "<path>", or null
};

// The text fields are pasted into the expected output as they are; for the entry with an error
// only `name` and `error` are used, and its other fields stay empty.
const SharedFile kSharedFiles[] = {
    {"rv40-cook-576x324-2m19s.rmvb", "576x324", "30", "00:02:18",
     "2 (video 1, audio 1, subtitle 0)", "Title: 音乐之声\nAuthor: 5156edu.com收集整理\n", nullptr},
    {"rv10-ac3-560x320-5s.rmvb", "560x320", "30", "00:00:05", "2 (video 1, audio 1, subtitle 0)",
     "", nullptr},
    {"rv10-ac3mono-352x288-5s.rm", "352x288", "30", "00:00:05", "2 (video 1, audio 1, subtitle 0)",
     "", nullptr},
    {"ac3-audio-only-0.8s.rm", "none", "none", "00:00:00", "1 (video 0, audio 1, subtitle 0)", "",
     nullptr},
    {"pointer.ram", "", "", "", "", "",
     " only points to a stream at "
     "rtsp://media.real.com/showcase/service/samples/rob_h_realvideo9_28.rm and holds no media "
     "itself"},
};

// Every file starts with "File: <path>". A failing file then repeats the path followed by its
// error text. Any other file gets the four fact lines, and `tags` is appended as is, already
// ending in a line feed when present. For example, the audio-only entry gives "Video Size: none"
// and "FrameRate: none".
std::string ExpectedOutput(const SharedFile& file, const std::string& path) {
  const std::string head = "File: " + path + "\n";
  if (file.error) return head + path + file.error + "\n";
  return head + "Video Size: " + file.size + "\nFrameRate: " + file.rate +
         "\nDuration: " + file.duration + "\nStreams: " + file.streams + "\n" + file.tags;
}

// Each file is probed in its own process; the exit status must be 1 exactly when the table gives
// an error, and 0 otherwise.
TEST(CliProbe, EverySharedFile) {
  for (const SharedFile& file : kSharedFiles) {
    SCOPED_TRACE(file.name);
    REQUIRE_MEDIA(file.name);
    const std::string path = testsupport::MediaPath(file.name);
    const ProbeRun run = RunProbe(Quoted(path));
    EXPECT_EQ(run.output, ExpectedOutput(file, path));
    EXPECT_EQ(run.status, file.error ? 1 : 0);
  }
}

// Keeps the table complete: any file in the shared media folder other than README.md and
// SHA256SUMS that has no entry fails, and its name is shown.
TEST(CliProbe, TheTableHoldsEveryMediaFileOfTheSharedFolder) {
  REQUIRE_MEDIA("pointer.ram");
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::MediaDir())) {
    const std::string name = entry.path().filename().string();
    if (name == "README.md" || name == "SHA256SUMS") continue;
    EXPECT_TRUE(std::any_of(std::begin(kSharedFiles), std::end(kSharedFiles),
                            [&](const SharedFile& file) { return name == file.name; }))
        << name;
  }
}

// The missing file sits between two good ones, so the test can see that the third argument is
// still probed after a failure.
TEST(CliProbe, SeveralFilesOneMissing) {
  testsupport::TempDir dir;
  ASSERT_TRUE(fixtures::EnsureLibraries());
  const std::string clip = componenttest::MakeClip(dir, "clip.rm");
  const std::string missing = dir.File("missing.rm");
  const ProbeRun run = RunProbe(Quoted(clip) + " " + Quoted(missing) + " " + Quoted(clip));
  const std::string clipOutput = "File: " + clip +
                                 "\nVideo Size: 160x120\nFrameRate: 10\nDuration: 00:00:01\n"
                                 "Streams: 2 (video 1, audio 1, subtitle 0)\n";
  // Each file's block is separated from the next by a blank line; the missing file's block is its
  // "File:" line followed by the path and the error.
  EXPECT_EQ(run.output, clipOutput + "\nFile: " + missing + "\n" + missing +
                            ": no such file or directory\n\n" + clipOutput)
      << "each file in turn; a missing one does not stop the others";
  // One failure among several makes the exit status 1, even though the other files printed their
  // facts.
  EXPECT_EQ(run.status, 1);
}

}  // namespace
