// Runs one source through a catalogue entry the way the window does: the
// entry's default choices, the output record from BuildFileOutputOptions, the
// component converting one task.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

#include "BatchRules.h"
#include "Catalogue.h"
#include "FileOutputOptions.h"
#include "MediaConverter.h"

namespace e2etest {

// Waits for the end of a one-task batch and keeps the task's result.
class BatchEnd {
 public:
  void Attach(TCustomMediaConverter& converter) {
    converter.OnTerminate = [this](int index, bool, bool exception, const std::string& message) {
      std::lock_guard<std::mutex> guard(lock_);
      if (index >= 0) {
        failed_ = exception;
        message_ = message;
      } else {
        ended_ = true;
      }
      changed_.notify_all();
    };
    converter.OnLog = [this](int, TLogLevel level, const std::string& line) {
      std::lock_guard<std::mutex> guard(lock_);
      if (level <= llError) errors_ += line + "\n";
    };
  }
  bool Wait() {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(240), [this] { return ended_; });
  }
  bool Failed() {
    std::lock_guard<std::mutex> guard(lock_);
    return failed_;
  }
  std::string Report() {
    std::lock_guard<std::mutex> guard(lock_);
    return message_ + "\n" + errors_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool ended_ = false;
  bool failed_ = false;
  std::string message_;
  std::string errors_;
};

// The entry's default choices, as the window shows them after accepting it.
inline presets::TSettingLists ListsFor(std::string_view entry) {
  presets::TSettingLists lists;
  presets::FillOutputFormatCombo(lists);
  EXPECT_TRUE(lists.ComboOutputFormat.SelectText(entry)) << entry;
  EXPECT_TRUE(presets::SelectOutputFormat(lists)) << entry;
  return lists;
}

}  // namespace e2etest
