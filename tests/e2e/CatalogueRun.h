// Runs one source through a catalogue entry the way the window does: the
// entry's default choices, the output record from BuildFileOutputOptions, the
// component converting one task.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "BatchRules.h"
#include "BorderDetect.h"
#include "Catalogue.h"
#include "EncoderCaps.h"
#include "FileOutputOptions.h"
#include "MediaConverter.h"
#include "ProbeTags.h"
#include "ProbeText.h"
#include "SourceAudio.h"

namespace e2etest {

// Waits for the end of a one-task batch and keeps the task's result; Reset
// before the next batch.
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
  void Reset() {
    std::lock_guard<std::mutex> guard(lock_);
    ended_ = failed_ = false;
    message_.clear();
    errors_.clear();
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

// A test with a converter as the window holds one, its batch waiter
// attached; tasks and events are let go after the test.
template <class Base>
class WindowConverter : public Base {
 protected:
  void SetUp() override {
    ASSERT_TRUE(converter.LoadLibraries("", true)) << converter.LastError();
    batch.Attach(converter);
  }
  void TearDown() override {
    converter.ClearTasks();
    converter.UnassignEvents();
  }

  TMediaConverter converter;
  BatchEnd batch;
};

// A test case's name for an entry: its words joined by "_".
inline std::string EntryTestName(std::string_view entry) {
  std::string name;
  bool gap = false;
  for (char c : entry) {
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    gap = false;
    name += c;
  }
  return name;
}

// One catalogue entry as a test parameter.
struct Entry {
  std::string_view name;
};

inline void PrintTo(const Entry& entry, std::ostream* out) {
  *out << EntryTestName(entry.name);
}

// Every entry of the catalogue, in its order.
inline std::vector<Entry> Entries() {
  std::vector<Entry> entries;
  for (const presets::TheAVCodec& entry : presets::OutputFormatCatalogue())
    entries.push_back({entry.DisplayName});
  return entries;
}

// The entry's default choices, as the window shows them after accepting it.
inline presets::TSettingLists ListsFor(std::string_view entry) {
  presets::TSettingLists lists;
  presets::FillOutputFormatCombo(lists);
  EXPECT_TRUE(lists.ComboOutputFormat.SelectText(entry)) << entry;
  EXPECT_TRUE(presets::SelectOutputFormat(lists)) << entry;
  return lists;
}

// The window's per-file steps for one source, once the entry is chosen: the
// probed facts (picture, black borders, sound, tags), the task, the output
// record (fitted to the encoders, with the track bar at 100%), the output in
// `folder`, the run to its end. `extra` goes after the entry's own extra
// options; `edit` may change the record and the output's extension before
// the task gets them. The output's path; "" when the task could not be added.
using RecordEdit = std::function<void(TOutputOptions& options, std::string& extension)>;

inline std::string ConvertLikeTheWindow(TMediaConverter& converter, BatchEnd& batch,
                                        const std::string& source,
                                        const presets::TSettingLists& lists,
                                        const std::string& folder, const std::string& extra = "",
                                        const RecordEdit& edit = nullptr) {
  constexpr int kVolumePosition = 5;  // the track bar's default, 100%
  converter.ClearTasks();
  batch.Reset();
  EXPECT_TRUE(converter.Probe.LoadFile(source)) << converter.Probe.LastError();
  TVideoStreamInfo info;
  converter.Probe.GetVideoStreamInfo(info);
  converter.Probe.Unload();
  presets::TSourceFacts facts;
  facts.VideoSizeCell = component::VideoSizeText(info.Width, info.Height);
  facts.Width = info.Width;
  facts.Height = info.Height;
  facts.DisplayAspect = info.DisplayAspect;
  if (info.FrameRateDen > 0) facts.FrameRate = double(info.FrameRateNum) / info.FrameRateDen;
  facts.DetectBorders = [source] {
    const component::TBlackBorders found = component::DetectBlackBorders(source);
    return presets::TBorders{found.Top, found.Bottom, found.Left, found.Right};
  };
  const component::TSourceAudio audio = component::ReadSourceAudio(source);
  facts.AudioSampleRate = audio.SampleRate;
  facts.AudioBitrate = audio.BitRate;
  const component::TTagTexts tags = component::ReadTagTexts(converter.Probe, source);
  facts.Tags = {tags.Title, tags.Author, tags.Copyright, tags.Comment};

  TInputOptions input;
  InitInputOptions(input);
  input.FileName = source;
  input.StartTime = 0;
  const int index = converter.AddInputFile(source, &input);
  EXPECT_GE(index, 0) << converter.LastError();
  if (index < 0) return {};
  TOutputOptions options;
  presets::BuildFileOutputOptions(lists, 0, presets::VolumeStep(kVolumePosition).Value, facts,
                                  component::QueryEncoderCaps, options);
  if (!extra.empty()) options.ExtOptions += (options.ExtOptions.empty() ? "" : "\n") + extra;
  std::string extension = lists.OutputExtension;
  if (edit) edit(options, extension);
  const std::string output = presets::OutputFileName(folder, source, extension, true);
  EXPECT_TRUE(converter.SetOutputFile(index, output, &options)) << converter.LastError();
  converter.StartConvert(1);
  EXPECT_TRUE(batch.Wait()) << "the conversion did not end";
  return output;
}

}  // namespace e2etest
