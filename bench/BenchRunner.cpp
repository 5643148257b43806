// reelshift-bench: runs each case several times, alternating the engine and
// the limit program on the same work, and prints wall and CPU seconds
// (median, min, max), frames per second, speed against real time, peak
// memory and the ratio to the limit. It only measures; it never fails on a
// figure.
//
//   reelshift-bench BUILD_DIR SAMPLE CLIP WORK_DIR [RUNS]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MediaInspect.h"

namespace {

using Args = std::vector<std::string>;

// Results of one child run: wall seconds from fork to reap, user plus system CPU seconds, the peak
// resident kilobytes from the kernel, and the exit code, or 128 plus the signal number.
struct Measure {
  double wall = 0, cpu = 0;
  long peakKb = 0;
  int status = 0;
  std::vector<long> perFilePeakKb;  // batch runs: the peak while each file ran
};

// Parses the kilobytes after the six-character "VmRSS:" prefix. Returns 0 when the status file or
// line is gone, as after the child exits, so a late sample never raises a peak.
long CurrentRssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Runs the command with its output in a pipe; `onLine` sees each stdout line.
Measure Run(const Args& args, const std::function<bool(const std::string&)>& startsFile = nullptr) {
  // Stdout goes into the pipe so progress lines can be read; stderr goes to /dev/null so it does
  // not mix into the printed table.
  int pipeFd[2];
  if (pipe(pipeFd) != 0) std::exit(2);
  const auto begin = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFd[1], 1);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    close(pipeFd[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // execv does no PATH search, so args[0] must be a path; 127 marks a program that could not be
    // started.
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Without closing the parent's write end, fgets would never see end of file after the child
  // exits.
  close(pipeFd[1]);
  Measure m;
  std::atomic<bool> done{false};
  std::atomic<long> windowPeak{0};
  // Polls the child's RSS every 20 ms into windowPeak. A spike shorter than one poll can be
  // missed, so peakKb comes from wait4's ru_maxrss instead.
  std::thread sampler([&] {
    while (!done) {
      windowPeak = std::max(windowPeak.load(), CurrentRssKb(pid));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  FILE* out = fdopen(pipeFd[0], "r");
  char buffer[4096];
  bool anyFile = false;
  while (std::fgets(buffer, sizeof buffer, out)) {
    std::string line(buffer);
    // Keeps only the text after the last carriage return, so "10%\r20%\rConverting a" is matched
    // as "Converting a".
    for (size_t pos; (pos = line.find('\r')) != std::string::npos;) line.erase(0, pos + 1);
    if (startsFile && startsFile(line)) {
      // At each file-start line after the first, the previous file's peak is stored and the window
      // restarts from the current RSS. Output before the first marker counts toward the first
      // file.
      if (anyFile) m.perFilePeakKb.push_back(windowPeak.exchange(CurrentRssKb(pid)));
      anyFile = true;
    }
  }
  std::fclose(out);
  int status = 0;
  rusage usage{};
  // wait4 reaps the child and fills its resource usage; the pipe reaches end of file before this,
  // so the wait comes after the read loop.
  wait4(pid, &status, 0, &usage);
  // The clock stops when the child ends, not when the sampler wakes up.
  m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  done = true;
  sampler.join();
  // The last file's window closes only after the child has exited.
  if (anyFile) m.perFilePeakKb.push_back(windowPeak.load());
  m.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
          usage.ru_stime.tv_usec / 1e6;
  m.peakKb = usage.ru_maxrss;
  // A child killed by signal 9 records 137.
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return m;
}

struct Stats {
  double median = 0, min = 0, max = 0;
};

// Takes the vector by value, so sorting does not touch the caller's data. Sorted {1,2,3,4} gives a
// median of (2+3)/2 = 2.5; an empty vector gives all zeros.
Stats Summarise(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.min = v.front();
  s.max = v.back();
  s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  return s;
}

// mediaSeconds is the input's duration, used for the speed column; 0 leaves speed at 0.
struct Case {
  std::string name;
  Args engine;  // empty: no engine side
  Args limit;   // empty: no limit side
  std::string output;  // counted for frames; empty: none
  double mediaSeconds = 0;
};

struct Row {
  std::string name, tool;
  Stats wall, cpu;
  long peakKb = 0;
  double fps = 0, speed = 0, ratio = 0;
  int failures = 0;
};

// Prints RSS in MB (kilobytes / 1024). The ratio is cut to five characters, so 1.234567 prints as
// "1.234", and "-" is shown when there is no ratio.
void PrintRow(const Row& r) {
  std::printf("%-28s %-8s %7.2f %7.2f %7.2f %7.2f %8.0f %7.1fx %7.1f %6s %s\n", r.name.c_str(),
              r.tool.c_str(), r.wall.median, r.wall.min, r.wall.max, r.cpu.median, r.fps, r.speed,
              r.peakKb / 1024.0, r.ratio > 0 ? (std::to_string(r.ratio).substr(0, 5)).c_str() : "-",
              r.failures ? "(some runs failed)" : "");
  std::fflush(stdout);
}

// Counts the packets of the first video stream in the output as frames; it returns 0 when no
// output is named or the output has no video.
int64_t VideoFrames(const std::string& file) {
  if (file.empty()) return 0;
  const fixtures::MediaFacts facts = fixtures::Inspect(file);
  const fixtures::StreamFacts* v = facts.First("video");
  return v ? v->packets : 0;
}

// Returns -1 when the file cannot be opened, which includes an empty name.
long FileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  return in ? static_cast<long>(in.tellg()) : -1;
}

// A modern entry through `convert`; for H.264 HandBrake's command line with
// its default preset runs beside it on the same file, when it is installed.
struct ModernCase {
  Case Run;
  std::string OtherOutput;  // HandBrake's file; empty: no HandBrake
};

// The stem is the file name without folder or extension: "/data/clip.rm" gives "clip", so the
// H.264 output is WORK/clip.mp4. Only the .mp4 entry gets a second tool, and only when that
// program is executable.
std::vector<ModernCase> ModernCases(const std::string& cli, const std::string& file,
                                    const std::string& tag, const std::string& work,
                                    double seconds) {
  const size_t slash = file.find_last_of('/') + 1;
  const std::string stem = file.substr(slash, file.find_last_of('.') - slash);
  const std::string handbrake = "/usr/bin/HandBrakeCLI";
  const bool hasHandbrake = access(handbrake.c_str(), X_OK) == 0;
  struct Entry {
    const char *name, *position, *extension;
  } entries[] = {{"H.264/AAC", "51", ".mp4"},
                 {"H.265/Opus", "52", ".mkv"},
                 {"VP9/Opus", "53", ".webm"},
                 {"Opus", "54", ".opus"}};
  std::vector<ModernCase> cases;
  for (const Entry& e : entries) {
    ModernCase m;
    m.Run.name = tag + " convert " + e.name;
    m.Run.engine = {cli, "convert", "--overwrite", "-f", e.position, "-o", work, file};
    m.Run.output = work + "/" + stem + e.extension;
    m.Run.mediaSeconds = seconds;
    if (std::string(e.extension) == ".mp4" && hasHandbrake) {
      m.OtherOutput = work + "/" + tag + "-handbrake.mp4";
      m.Run.limit = {handbrake, "-i", file, "-o", m.OtherOutput};
    }
    cases.push_back(m);
  }
  return cases;
}

// Each run measures the engine and then the limit, so drift in machine load falls on both sides
// alike.
void RunCase(const Case& c, int runs, const std::string& limitTool = "limit") {
  std::vector<double> wall[2], cpu[2];
  long peak[2] = {0, 0};
  int failures[2] = {0, 0};
  for (int i = 0; i < runs; ++i) {
    for (int side = 0; side < 2; ++side) {  // alternate the two tools
      const Args& args = side == 0 ? c.engine : c.limit;
      if (args.empty()) continue;
      const Measure m = Run(args);
      // A failed run is counted but its times still enter the statistics.
      if (m.status != 0) ++failures[side];
      wall[side].push_back(m.wall);
      cpu[side].push_back(m.cpu);
      peak[side] = std::max(peak[side], m.peakKb);
    }
  }
  // Frames come from the engine's output as the last run left it, and both rows use the same
  // count.
  const int64_t frames = VideoFrames(c.output);
  Row rows[2];
  for (int side = 0; side < 2; ++side) {
    Row& r = rows[side];
    r.name = c.name;
    r.tool = side == 0 ? "engine" : limitTool;
    r.wall = Summarise(wall[side]);
    r.cpu = Summarise(cpu[side]);
    r.peakKb = peak[side];
    r.failures = failures[side];
    // For 600 frames and a 4 s median, fps is 150; a 20 s input gives a speed of 5.0x.
    if (r.wall.median > 0) {
      r.fps = frames / r.wall.median;
      r.speed = c.mediaSeconds / r.wall.median;
    }
  }
  // Only the engine row gets a ratio: a 6 s engine median against a 4 s limit median gives 1.5, so
  // above 1 means the engine is slower.
  if (rows[1].wall.median > 0) rows[0].ratio = rows[0].wall.median / rows[1].wall.median;
  for (int side = 0; side < 2; ++side)
    if (!(side == 0 ? c.engine : c.limit).empty()) PrintRow(rows[side]);
}

// Lines starting with "Converting " or "Start", or containing "->", each mark the start of a file
// in the batch's output. Per-file peaks are kept from the first run only.
void RunBatch(const std::string& name, const Args& args, int runs) {
  std::vector<double> wall, cpu;
  long peak = 0;
  std::vector<long> perFile;
  for (int i = 0; i < runs; ++i) {
    const Measure m = Run(args, [](const std::string& line) {
      return line.rfind("Converting ", 0) == 0 || line.rfind("Start", 0) == 0 ||
             line.find("->") != std::string::npos;
    });
    wall.push_back(m.wall);
    cpu.push_back(m.cpu);
    peak = std::max(peak, m.peakKb);
    if (i == 0) perFile = m.perFilePeakKb;
  }
  Row r;
  r.name = name;
  r.tool = "cli";
  r.wall = Summarise(wall);
  r.cpu = Summarise(cpu);
  r.peakKb = peak;
  PrintRow(r);
  // Two files at a time share the peaks, so only a one-at-a-time batch
  // shows whether memory grows from file to file.
  if (perFile.size() >= 2 && name.find("-j 1") != std::string::npos)
    std::printf("%-28s per-file peak RSS: first %.1f MB, last %.1f MB\n", name.c_str(),
                perFile.front() / 1024.0, perFile.back() / 1024.0);
}

double Duration(const std::string& file) { return fixtures::Inspect(file).duration; }

}  // namespace

// Expects the build folder, two inputs, a work folder and an optional run count, and prints one
// header row before all cases.
int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s BUILD_DIR SAMPLE CLIP WORK_DIR [RUNS]\n", argv[0]);
    return 2;
  }
  const std::string build = argv[1], sample = argv[2], clip = argv[3], work = argv[4];
  // A run count of "0" or one that does not parse becomes 1; the default is 5.
  const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 5;
  const std::string cli = build + "/cli/reelshift-cli", limit = build + "/bench/reelshift-limit";
  std::printf("%-28s %-8s %7s %7s %7s %7s %8s %8s %7s %6s\n", "case", "tool", "wall", "min", "max",
              "cpu", "fps", "speed", "RSS MB", "ratio");
  struct Input {
    std::string tag, file;
  } inputs[] = {{"sample", sample}, {"clip", clip}};
  for (const Input& in : inputs) {
    const double seconds = Duration(in.file);
    // Each input writes under its own tag prefix, so the sample and the clip do not overwrite each
    // other's outputs.
    const std::string out = work + "/" + in.tag;
    const Args mp4Audio = {"-acodec", "aac", "-ab", "128000", "-ar", "44100", "-ac", "2"};
    auto engine = [&](Args options, const std::string& file) {
      Args a = {cli, "transcode", "-i", in.file};
      a.insert(a.end(), options.begin(), options.end());
      a.push_back(file);
      return a;
    };
    auto limitArgs = [&](Args options, const std::string& file) {
      Args a = {limit, in.file, file};
      a.insert(a.end(), options.begin(), options.end());
      return a;
    };
    Args mp4 = {"-vcodec", "mpeg4", "-b", "1200000"};
    mp4.insert(mp4.end(), mp4Audio.begin(), mp4Audio.end());
    Args x264 = {"-vcodec", "libx264"};
    x264.insert(x264.end(), mp4Audio.begin(), mp4Audio.end());
    const Case cases[] = {
        {in.tag + " mp4 mpeg4+aac", engine(mp4, out + "-e.mp4"),
         limitArgs({"--vcodec", "mpeg4", "--vb", "1200000", "--acodec", "aac", "--ab", "128000",
                    "--ar", "44100", "--ac", "2"},
                   out + "-l.mp4"),
         out + "-e.mp4", seconds},
        {in.tag + " mp4 libx264+aac", engine(x264, out + "-e264.mp4"),
         limitArgs({"--vcodec", "libx264", "--acodec", "aac", "--ab", "128000", "--ar", "44100",
                    "--ac", "2"},
                   out + "-l264.mp4"),
         out + "-e264.mp4", seconds},
        {in.tag + " avi mpeg4+mp3",
         engine({"-vcodec", "mpeg4", "-b", "1200000", "-acodec", "libmp3lame", "-ab", "128000",
                 "-ar", "44100"},
                out + "-e.avi"),
         limitArgs({"--vcodec", "mpeg4", "--vb", "1200000", "--acodec", "libmp3lame", "--ab",
                    "128000", "--ar", "44100"},
                   out + "-l.avi"),
         out + "-e.avi", seconds},
        {in.tag + " mp3 audio only",
         engine({"-vn", "-acodec", "libmp3lame", "-ab", "128000", "-ar", "44100"}, out + "-e.mp3"),
         limitArgs({"--vn", "--acodec", "libmp3lame", "--ab", "128000", "--ar", "44100"},
                   out + "-l.mp3"),
         "", seconds},
        // RealVideo 4 and cook have no muxer that writes them back, so the
        // sample's copy case copies its video into Matroska.
        in.tag == "sample"
            ? Case{in.tag + " copy video into mkv", engine({"-vcodec", "copy", "-an"}, out + "-e.mkv"),
                   limitArgs({"--vcodec", "copy", "--an"}, out + "-l.mkv"), out + "-e.mkv",
                   seconds}
            : Case{in.tag + " copy into rm", engine({"-vcodec", "copy", "-acodec", "copy"}, out + "-e.rm"),
                   limitArgs({"--vcodec", "copy", "--acodec", "copy"}, out + "-l.rm"), out + "-e.rm",
                   seconds},
        {in.tag + " convert MP4 entry",
         Args{cli, "convert", "--overwrite", "-f", "MP4 - MPEG4 Video (*.mp4)", "-o", work, in.file},
         limitArgs({"--vcodec", "mpeg4", "--vb", "1200000", "--acodec", "aac", "--ab", "128000",
                    "--ar", "44100", "--ac", "2"},
                   out + "-l.mp4"),
         "", seconds},
        {in.tag + " probe", Args{cli, "probe", in.file}, {}, "", 0},
    };
    // All cases of one input finish before the next input starts.
    for (const Case& c : cases) RunCase(c, runs);
    for (const ModernCase& m : ModernCases(cli, in.file, in.tag, work, seconds)) {
      RunCase(m.Run, runs, "handbrk");
      // The two output sizes are printed only when the engine's file exists, and the ratio only
      // when the other file exists too.
      const long ours = FileBytes(m.Run.output), theirs = FileBytes(m.OtherOutput);
      if (ours > 0) std::printf("%-28s size %.2f MB", m.Run.name.c_str(), ours / 1e6);
      if (ours > 0 && theirs > 0)
        std::printf(", HandBrake %.2f MB, ratio %.3f", theirs / 1e6, double(ours) / theirs);
      if (ours > 0) std::printf("\n");
    }
  }
  // A batch of eight clips, one and two at a time.
  Args batch = {cli, "convert", "--overwrite", "-f", "MP4 - MPEG4 Video (*.mp4)", "-o", work};
  // Eight byte-for-byte copies of the clip, so every file in the batch does the same work.
  for (int i = 0; i < 8; ++i) {
    const std::string copy = work + "/batch-" + std::to_string(i) + ".rm";
    std::ifstream src(clip, std::ios::binary);
    std::ofstream dst(copy, std::ios::binary);
    dst << src.rdbuf();
    batch.push_back(copy);
  }
  for (const char* jobs : {"1", "2"}) {
    Args a = batch;
    // Inserted after "convert" at index 2, giving cli convert -j N --overwrite ...
    a.insert(a.begin() + 2, {"-j", jobs});
    // Batches run half as often: 5 runs give 2, and 1 gives 1.
    RunBatch(std::string("batch of 8, -j ") + jobs, a, std::max(1, runs / 2));
  }
  const std::string window = build + "/app/reelshift";
  // The window start-up case runs only when the window program was built, and it keeps any
  // platform already set in the environment.
  if (access(window.c_str(), X_OK) == 0) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    RunCase({"window start-up", {window, "--quit-after", "0"}, {}, "", 0}, runs);
  }
  return 0;
}
