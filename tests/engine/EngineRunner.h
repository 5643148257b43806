// Runs one engine conversion the way the command line does (options, input,
// options, output, start) and records what it reported.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FFmpeg.h"
#include "FixtureMaker.h"
#include "TestSupport.h"

namespace enginetest {

using Options = std::vector<std::pair<std::string, std::string>>;

// One progress callback's values, in the order the handler receives them.
struct Progress {
  int frames, fps, current;
  float quality, bitrate;
  int64_t size;
  int total;
};

// What one run reported. logs holds (level, message) pairs in arrival order, and progress holds
// one entry per callback.
struct Outcome {
  bool opened = false;  // input and output were created
  std::string openError;
  bool finished = false;
  bool exception = false;
  std::string message;
  int terminations = 0;
  int framesDuplicated = 0;
  int framesDropped = 0;
  std::vector<std::pair<int, std::string>> logs;
  std::vector<Progress> progress;
  // True when any recorded message contains text anywhere in it, and false when nothing was
  // logged.
  bool Logged(const std::string& text) const {
    for (auto& l : logs)
      if (l.second.find(text) != std::string::npos) return true;
    return false;
  }
};

// The handlers capture this, so the Recorder must stay alive for as long as the engine can call
// them. The one mutex guards every access to outcome_.
class Recorder {
 public:
  void Attach(TCustomFFmpeg& e, bool withProgress = true) {
    e.LogHandler = [this](TCustomFFmpeg*, int level, const std::string& msg) {
      std::lock_guard<std::mutex> g(lock_);
      outcome_.logs.emplace_back(level, msg);
    };
    // Without progress, ProgressHandler is left untouched, so no progress entries are recorded.
    if (withProgress)
      e.ProgressHandler = [this](TCustomFFmpeg*, int frames, int fps, int current, float q,
                                 float rate, int64_t size, int total) {
        std::lock_guard<std::mutex> g(lock_);
        outcome_.progress.push_back({frames, fps, current, q, rate, size, total});
      };
    e.TerminateHandler = [this](TCustomFFmpeg* sender) {
      std::lock_guard<std::mutex> g(lock_);
      ++outcome_.terminations;
      // The duplicate and drop counts are read from the sender when it terminates, so they hold
      // that run's final counts; a later termination overwrites them.
      outcome_.framesDuplicated = sender->NbFramesDup;
      outcome_.framesDropped = sender->NbFramesDrop;
      ended_.notify_all();
    };
  }
  // Returns false if the timeout passes with no termination. The predicate also covers a
  // termination that arrived before Wait was called.
  bool Wait(int seconds = 600) {
    std::unique_lock<std::mutex> g(lock_);
    return ended_.wait_for(g, std::chrono::seconds(seconds),
                           [this] { return outcome_.terminations > 0; });
  }
  // Copies the engine's final finish and exception state into the outcome and returns a copy. It
  // is meant for after the run has ended.
  Outcome Take(const TCustomFFmpeg& e) {
    std::lock_guard<std::mutex> g(lock_);
    outcome_.finished = e.Finished;
    outcome_.exception = e.ExceptionRaised;
    outcome_.message = e.ExceptionMessage;
    return outcome_;
  }

 private:
  std::mutex lock_;
  std::condition_variable ended_;
  Outcome outcome_;
};

// Each pair goes to ParseOption in the order given.
inline void Apply(TCustomFFmpeg& e, const Options& options) {
  for (auto& o : options) e.ParseOption(o.first, o.second);
}

// Prepares the engine, applies the options, opens input and output.
inline bool Open(TCustomFFmpeg& e, const Options& before, const std::string& input,
                 const Options& after, const std::string& output, std::string& error) {
  // On either failure, error receives LastError. A failed input means the output is never opened.
  e.PrepareTask();
  Apply(e, before);
  if (!e.OpenInputFile(input)) {
    error = e.LastError;
    return false;
  }
  Apply(e, after);
  if (!e.OpenOutputFile(output)) {
    error = e.LastError;
    return false;
  }
  return true;
}

// The whole conversion, unthreaded.
inline Outcome Convert(const Options& before, const std::string& input, const Options& after,
                       const std::string& output, bool withProgress = true) {
  TCustomFFmpeg engine;
  Recorder recorder;
  Outcome failed;
  // On an open failure the result has opened false and only openError set; no handlers were
  // attached by then.
  if (!Open(engine, before, input, after, output, failed.openError)) return failed;
  // Handlers are attached only after opening, so log lines from opening are not recorded.
  recorder.Attach(engine, withProgress);
  // The run is unthreaded, so the outcome is taken as soon as Start returns, with no Wait.
  engine.Start(false);
  Outcome outcome = recorder.Take(engine);
  outcome.opened = true;
  return outcome;
}

// The same conversion with no options placed before the input.
inline Outcome Convert(const std::string& input, const Options& after, const std::string& output) {
  return Convert({}, input, after, output);
}

// A test that runs engines: the libraries loaded, a temporary folder, and
// the libraries' log level put back afterwards (-v sets it, and it outlives
// the engine).
class EngineTest : public ::testing::Test {
 protected:
  // A failed library load stops the test here. The log level is saved after loading, so TearDown
  // restores the level in effect when the test began.
  void SetUp() override {
    ASSERT_TRUE(fixtures::EnsureLibraries());
    libraryLogLevel_ = ml::av_log_get_level();
  }
  void TearDown() override { ml::av_log_set_level(libraryLogLevel_); }
  // A generated file named `name` in the test's folder.
  std::string Clip(const std::string& name, fixtures::FixtureSpec spec) {
    // Any path already in spec is replaced. A failed MakeFixture is recorded as a non-fatal
    // failure, and the path is still returned.
    spec.path = dir.File(name);
    std::string error;
    EXPECT_TRUE(fixtures::MakeFixture(spec, &error)) << error;
    return spec.path;
  }
  testsupport::TempDir dir;

 private:
  int libraryLogLevel_ = 0;
};

}  // namespace enginetest
