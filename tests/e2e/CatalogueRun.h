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
#include "EncoderCaps.h"
#include "FileOutputOptions.h"
#include "MediaConverter.h"
#include "ProbeText.h"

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

// The window's per-file steps for one source, once the entry is chosen: the
// probed facts, the task, the output record (fitted to the encoders, with the
// track bar at 100%), the output in `folder`, the run to its end. `extra` goes
// after the entry's own extra options. The output's path; "" when the task
// could not be added.
inline std::string ConvertLikeTheWindow(TMediaConverter& converter, BatchEnd& batch,
                                        const std::string& source,
                                        const presets::TSettingLists& lists,
                                        const std::string& folder,
                                        const std::string& extra = "") {
  constexpr int kVolumePosition = 5;  // the track bar's default, 100%
  EXPECT_TRUE(converter.Probe.LoadFile(source)) << converter.Probe.LastError();
  TVideoStreamInfo info;
  converter.Probe.GetVideoStreamInfo(info);
  converter.Probe.Unload();
  TInputOptions input;
  InitInputOptions(input);
  input.FileName = source;
  input.StartTime = 0;
  const int index = converter.AddInputFile(source, &input);
  EXPECT_GE(index, 0) << converter.LastError();
  if (index < 0) return {};
  presets::TSourceFacts facts;
  facts.VideoSizeCell = component::VideoSizeText(info.Width, info.Height);
  facts.Width = info.Width;
  facts.Height = info.Height;
  facts.DisplayAspect = info.DisplayAspect;
  if (info.FrameRateDen > 0) facts.FrameRate = double(info.FrameRateNum) / info.FrameRateDen;
  TOutputOptions options;
  presets::BuildFileOutputOptions(lists, 0, presets::VolumeStep(kVolumePosition).Value, facts,
                                  component::QueryEncoderCaps, options);
  if (!extra.empty()) options.ExtOptions += (options.ExtOptions.empty() ? "" : "\n") + extra;
  const std::string output =
      presets::OutputFileName(folder, source, lists.OutputExtension, true);
  EXPECT_TRUE(converter.SetOutputFile(index, output, &options)) << converter.LastError();
  converter.StartConvert(1);
  EXPECT_TRUE(batch.Wait()) << "the conversion did not end";
  return output;
}

}  // namespace e2etest
