// reelshift-cli transcode: engine options in order, as the engine takes them.
//   transcode [OPTION [VALUE]]... -i INPUT [OPTION [VALUE]]... OUTPUT
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <condition_variable>
#include <string>
#include <vector>

#include "Commands.h"
#include "FFmpeg.h"
#include "Interrupt.h"

namespace cli {

namespace {

struct Option {
  std::string name;
  std::string value;
};

struct Arguments {
  std::vector<Option> before;
  std::string input;
  std::vector<Option> after;
  std::string output;
};

// Words before -i go to `before` and words after it go to `after`. Whether an option takes the
// next word as its value is decided by the engine's OptionTakesValue. For example, "-i in.mp4 -c:v
// libx264 out.mkv" gives input in.mp4, after {c:v = libx264} when "c:v" takes a value, and output
// out.mkv.
bool Split(int argc, char** argv, Arguments& args, std::string& error) {
  std::vector<Option>* target = &args.before;
  int i = 0;
  for (; i < argc; ++i) {
    std::string word = argv[i];
    if (word == "-i") {
      // A second -i, or an -i with nothing after it, is rejected.
      if (!args.input.empty() || i + 1 >= argc) {
        error = "transcode takes exactly one -i INPUT";
        return false;
      }
      args.input = argv[++i];
      target = &args.after;
      continue;
    }
    // Only the very last word, and only once -i has been seen, can be the output.
    if (target == &args.after && i == argc - 1 && (word.empty() || word[0] != '-')) {
      args.output = word;
      continue;
    }
    // A bare word that is not the output, or a lone "-", is rejected.
    if (word.size() < 2 || word[0] != '-') {
      error = "unexpected argument: " + word;
      return false;
    }
    Option option{word.substr(1), ""};
    if (TCustomFFmpeg::OptionTakesValue(option.name)) {
      if (i + 1 >= argc) {
        error = "option " + word + " needs a value";
        return false;
      }
      option.value = argv[++i];
    }
    target->push_back(option);
  }
  if (args.input.empty() || args.output.empty()) {
    error = "usage: reelshift-cli transcode [OPTION [VALUE]]... -i INPUT [OPTION [VALUE]]... OUTPUT";
    return false;
  }
  return true;
}

// A file that could not be opened (exit code 1), or a Ctrl-C that came while
// the files were opening (130): no conversion is started.
int NotStarted(const InterruptGuard& interrupt, int code, const std::string& message) {
  // A stop request takes priority over the given code and message, so the exit is 130 even when an
  // open failed.
  if (interrupt.Requested()) {
    std::fprintf(stderr, "interrupted before the conversion started\n");
    return 130;
  }
  std::fprintf(stderr, "%s\n", message.c_str());
  return code;
}

// Options reach the engine in the order given. The first one the engine rejects by throwing is
// printed with its value and stops the run.
bool Apply(TCustomFFmpeg& engine, const std::vector<Option>& options) {
  for (const Option& o : options) {
    try {
      engine.ParseOption(o.name, o.value);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "-%s %s: %s\n", o.name.c_str(), o.value.c_str(), e.what());
      return false;
    }
  }
  return true;
}

}  // namespace

// Exit codes: 2 for usage or option errors; 1 for a library load failure, an open failure or a
// conversion exception; 130 for an interruption; 0 when the engine finished.
int Transcode(int argc, char** argv) {
  Arguments args;
  std::string error;
  if (!Split(argc, argv, args, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  if (!medialib::LoadAll("", true)) {
    std::fprintf(stderr, "%s\n", medialib::LibraryLoadError().c_str());
    return 1;
  }
  // Ctrl-C is a stop request from before the files open (a slow or blocking
  // input may take long), so that it never ends the process half-way. The
  // guard outlives the engine, whose release removes an output left empty.
  InterruptGuard interrupt;
  TCustomFFmpeg engine;
  engine.PrepareTask();
  engine.LogHandler = [](TCustomFFmpeg*, int, const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
  };
  // The order matters: options before -i are applied before the input opens, and the rest are
  // applied before the output opens.
  if (!Apply(engine, args.before)) return 2;
  if (!engine.OpenInputFile(args.input)) return NotStarted(interrupt, 1, engine.LastError);
  if (!Apply(engine, args.after)) return 2;
  if (!engine.OpenOutputFile(args.output)) return NotStarted(interrupt, 1, engine.LastError);
  // The message is never printed here, because Requested() is already true.
  if (interrupt.Requested()) return NotStarted(interrupt, 130, "");
  std::mutex lock;
  std::condition_variable ended;
  // Guarded by `lock`: TerminateHandler sets it from the engine's side, and the wait loop reads
  // it.
  bool done = false;
  engine.ProgressHandler = [](TCustomFFmpeg*, int frames, int fps, int current, float quality,
                              float bitrate, int64_t size, int total) {
    std::printf("frame=%d fps=%d q=%.1f time=%.2fs of %.2fs size=%lldB bitrate=%.1fkbits/s\n",
                frames, fps, quality, current / 1000.0, total / 1000.0,
                static_cast<long long>(size), bitrate);
    std::fflush(stdout);
  };
  engine.TerminateHandler = [&](TCustomFFmpeg*) {
    std::lock_guard<std::mutex> guard(lock);
    done = true;
    ended.notify_all();
  };
  TFFmpegThread* worker = engine.Start(true);
  if (worker) worker->Resume();
  {
    std::unique_lock<std::mutex> guard(lock);
    // The 100 ms timeout wakes the loop even without a notify, so a Ctrl-C is seen promptly.
    // RequestStop is repeated on each wake until the termination sets done.
    while (!done) {
      if (interrupt.Requested()) engine.RequestStop();
      ended.wait_for(guard, std::chrono::milliseconds(100));
    }
  }
  if (engine.ExceptionRaised) {
    std::fprintf(stderr, "failed: %s\n", engine.ExceptionMessage.c_str());
    return 1;
  }
  std::printf("output: %s\n", args.output.c_str());
  // Ending without an exception but not finished means the run was stopped, so the exit is 130.
  return engine.Finished ? 0 : 130;
}

}  // namespace cli
