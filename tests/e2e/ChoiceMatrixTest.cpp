// Every item of every list that an entry fills, one list changed at a time
// (the others at the entry's defaults), converted from small generated clips
// shaped like old RealMedia files. Each conversion must end done, and its
// output must hold what the fitted record asks for: the chosen value, or the
// value of an adjustment line. One test case per entry, so that ctest runs
// them side by side. Each prints its adjustments as "adjusted | ..." lines.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "BatchRules.h"
#include "Catalogue.h"
#include "CatalogueRun.h"
#include "EncoderCaps.h"
#include "EncoderFit.h"
#include "FileOutputOptions.h"
#include "FixtureMaker.h"
#include "MediaConverter.h"
#include "ProbeText.h"
#include "MediaInspect.h"
#include "MediaLib.h"
#include "TestSupport.h"

using namespace presets;

namespace {

constexpr double kClipSeconds = 1.0;
constexpr int kVolumePosition = 5;

// The old-style sources. The RealMedia muxer writes AC-3 at 32000, 44100 and
// 48000 Hz only.
struct Source {
  const char* Name;
  int Width, Height, FpsNum, FpsDen;
  const char* AudioCodec;
  int SampleRate, Channels;
};

// clang-format off
constexpr Source kSources[] = {
    {"15fps-240x176-mono-32k",   240, 176, 15,    1,    "ac3",      32000, 1},
    {"12fps-160x112-real144-8k", 160, 112, 12,    1,    "real_144", 8000,  1},
    {"10fps-320x240-stereo-44k", 320, 240, 10,    1,    "ac3",      44100, 2},
    {"29.97fps-352x288-48k",     352, 288, 30000, 1001, "ac3",      48000, 2},
};
// clang-format on
enum { kMono32k, kReal144, kStereo44k, kNtscCif };

// Which sources an item of each list is tried on: where the item can matter.
// The entry's defaults are tried on all four.
struct ListSources {
  std::string_view List;
  std::vector<int> Sources;
};

const ListSources kListSources[] = {
    {"ComboVideoCodec", {kMono32k, kReal144}},
    {"ComboVideoSize", {kMono32k}},
    {"ComboVideoBitrate", {kMono32k}},
    {"ComboVideoFramerate", {kMono32k, kReal144}},
    {"ComboAudioCodec", {kReal144, kStereo44k}},
    {"ComboAudioBitrate", {kStereo44k}},
    {"ComboSamplingRate", {kStereo44k}},
    {"ComboAudioChannels", {kReal144}},
    {"ComboAspectRatio", {kNtscCif}},
};

// Items whose limits show only with another list: with the item chosen,
// every item of the other list is tried too (on the first source).
struct ItemWithList {
  std::string_view List, Item, OtherList;
};

const ItemWithList kItemsWithLists[] = {
    {"ComboVideoCodec", "H263", "ComboVideoSize"},  // five picture sizes only
    {"ComboVideoCodec", "RV20", "ComboVideoSize"},
    {"ComboAudioCodec", "mp2", "ComboSamplingRate"},
    {"ComboAudioCodec", "ac3", "ComboSamplingRate"},
};

// One conversion of the matrix: the lists, the source and what was changed.
struct Trial {
  TSettingLists Lists;
  int SourceIndex;
  std::string Change;  // "ComboSamplingRate=54000 Hz", or "defaults"
};

// The bit rate of the AMR-NB mode that the first audio packet is coded in
// (the frame type in its header byte); 0 when there is none.
int AmrBitrate(const std::string& path) {
  constexpr int kModes[] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
  AVFormatContext* opened = nullptr;
  if (ml::avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) return 0;
  const auto closeInput = [](AVFormatContext* c) { ml::avformat_close_input(&c); };
  std::unique_ptr<AVFormatContext, decltype(closeInput)> input(opened, closeInput);
  const auto freePacket = [](AVPacket* p) { ml::av_packet_free(&p); };
  std::unique_ptr<AVPacket, decltype(freePacket)> packet(ml::av_packet_alloc(), freePacket);
  while (ml::av_read_frame(input.get(), packet.get()) >= 0) {
    const AVStream* stream = input->streams[packet->stream_index];
    const bool amr = stream->codecpar->codec_id == AV_CODEC_ID_AMR_NB && packet->size > 0;
    const int mode = amr ? (packet->data[0] >> 3) & 0x0F : -1;
    ml::av_packet_unref(packet.get());
    if (amr) return mode < 8 ? kModes[mode] : 0;
  }
  return 0;
}

int ParseSize(const std::string& text, int& width, int& height) {
  char tail = 0;
  return std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &tail) == 2;
}

double ParseRate(const std::string& text) {
  double num = 0, den = 1;
  if (std::sscanf(text.c_str(), "%lf/%lf", &num, &den) >= 1 && den > 0) return num / den;
  return 0;
}

class ChoiceMatrix : public e2etest::WindowConverter<::testing::TestWithParam<int>> {
 protected:
  const std::string& SourcePath(int index) {
    if (paths[index].empty()) {
      const Source& s = kSources[index];
      fixtures::FixtureSpec spec;
      spec.path = dir.File(std::string(s.Name) + ".rm");
      spec.videoCodec = "rv10";
      spec.width = s.Width;
      spec.height = s.Height;
      spec.fpsNum = s.FpsNum;
      spec.fpsDen = s.FpsDen;
      spec.videoBitrate = 200000;
      spec.audioCodec = s.AudioCodec;
      spec.sampleRate = s.SampleRate;
      spec.channels = s.Channels;
      spec.audioBitrate = s.Channels * 48000;
      spec.seconds = kClipSeconds;
      std::string error;
      if (fixtures::MakeFixture(spec, &error))
        paths[index] = spec.path;
      else
        ADD_FAILURE() << s.Name << ": " << error;
    }
    return paths[index];
  }

  TSettingLists Defaults(std::string_view entry) {
    TSettingLists lists;
    FillOutputFormatCombo(lists);
    EXPECT_TRUE(lists.ComboOutputFormat.SelectText(entry)) << entry;
    EXPECT_TRUE(SelectOutputFormat(lists)) << entry;
    return lists;
  }

  std::vector<Trial> Trials(std::string_view entry) {
    std::vector<Trial> trials;
    const TSettingLists defaults = Defaults(entry);
    for (int s = 0; s < static_cast<int>(std::size(kSources)); ++s)
      trials.push_back({defaults, s, "defaults"});
    for (const ListSources& list : kListSources) {
      const TComboModel* combo = defaults.Find(list.List);
      for (int item = 0; item < combo->Count(); ++item) {
        if (item == combo->ItemIndex()) continue;
        TSettingLists lists = defaults;
        lists.Find(list.List)->Select(item);
        const std::string change = std::string(list.List) + "=" + combo->Items()[item];
        for (int s : list.Sources) trials.push_back({lists, s, change});
      }
    }
    for (const ItemWithList& pair : kItemsWithLists) {
      TSettingLists lists = defaults;
      if (lists.Find(pair.List)->IndexOf(pair.Item) == lists.Find(pair.List)->ItemIndex() ||
          !lists.Find(pair.List)->SelectText(pair.Item))
        continue;
      const TComboModel* other = defaults.Find(pair.OtherList);
      for (int item = 0; item < other->Count(); ++item) {
        if (item == other->ItemIndex()) continue;
        lists.Find(pair.OtherList)->Select(item);
        const std::string change = std::string(pair.List) + "=" + std::string(pair.Item) + ", " +
                                   std::string(pair.OtherList) + "=" + other->Items()[item];
        trials.push_back({lists, kMono32k, change});
      }
    }
    return trials;
  }

  // Converts; the failure text, empty when the conversion ended done.
  std::string Convert(const Trial& trial, const std::string& source, const std::string& output,
                      TOutputOptions& options, std::vector<std::string>& adjustments) {
    const Source& s = kSources[trial.SourceIndex];
    TSourceFacts facts;
    facts.VideoSizeCell = component::VideoSizeText(s.Width, s.Height);
    facts.Width = s.Width;
    facts.Height = s.Height;
    facts.FrameRate = double(s.FpsNum) / s.FpsDen;
    adjustments = BuildFileOutputOptions(trial.Lists, 0, VolumeStep(kVolumePosition).Value, facts,
                                         component::QueryEncoderCaps, options);
    TInputOptions input;
    InitInputOptions(input);
    input.FileName = source;
    batch.Reset();
    const int index = converter.AddInputFile(source, &input);
    if (index < 0) return "not added: " + converter.LastError();
    if (!converter.SetOutputFile(index, output, &options)) {
      const std::string error = converter.LastError();
      converter.ClearTasks();
      return "no output: " + error;
    }
    converter.StartConvert(1);
    if (!batch.Wait()) return "did not end";
    converter.ClearTasks();
    return batch.Failed() ? "Fail: " + batch.Report() : std::string();
  }

  // What the output must hold, from the fitted record and the source.
  void CheckOutput(const Trial& trial, const TOutputOptions& options, const std::string& output) {
    const Source& s = kSources[trial.SourceIndex];
    const fixtures::MediaFacts facts = fixtures::Inspect(output);
    ASSERT_TRUE(facts.ok) << facts.error;
    const fixtures::StreamFacts* video = facts.First("video");
    if (options.DisableVideo) {
      EXPECT_EQ(video, nullptr);
    } else if (!video) {
      ADD_FAILURE() << "no video stream";
    } else {
      EXPECT_EQ(video->codec,
                EncoderCapsFor(options.VideoCodec, component::QueryEncoderCaps).CodecName);
      int width = s.Width, height = s.Height;
      if (!options.FrameSize.empty()) {
        ASSERT_TRUE(ParseSize(options.FrameSize, width, height)) << options.FrameSize;
      }
      if (options.PadLeft > 0) width += options.PadLeft + options.PadRight;
      if (options.PadTop > 0) height += options.PadTop + options.PadBottom;
      EXPECT_EQ(video->width, width);
      EXPECT_EQ(video->height, height);
      const double rate =
          options.FrameRate.empty() ? double(s.FpsNum) / s.FpsDen : ParseRate(options.FrameRate);
      // The output's pictures run from the source's first to its last one.
      const double frames = rate * (kClipSeconds - double(s.FpsDen) / s.FpsNum) + 1;
      EXPECT_NEAR(static_cast<double>(video->packets), frames, std::max(2.0, 0.1 * frames))
          << "pictures at " << rate << " fps";
    }
    const fixtures::StreamFacts* audio = facts.First("audio");
    ASSERT_NE(audio, nullptr) << "no audio stream";
    EXPECT_EQ(audio->codec,
              EncoderCapsFor(options.AudioCodec, component::QueryEncoderCaps).CodecName);
    EXPECT_EQ(audio->sampleRate, options.AudioSampleRate);
    if (audio->codec == "amr_nb") {
      EXPECT_EQ(AmrBitrate(output), options.AudioBitrate) << "the AMR-NB mode";
    }
    EXPECT_EQ(audio->channels, options.AudioChannels > 0 ? options.AudioChannels : s.Channels);
    EXPECT_GT(audio->Duration(), 0.5 * kClipSeconds);
  }

  testsupport::TempDir dir;
  std::string paths[std::size(kSources)];
};

// ".3gp" for "3GP".
std::string Extension(const TSettingLists& lists) {
  std::string text = ".";
  for (char c : lists.OutputExtension) text += static_cast<char>(std::tolower(c));
  return text;
}

std::string EntryName(int position) {
  return std::string(OutputFormatCatalogue()[position].DisplayName);
}

TEST_P(ChoiceMatrix, EveryItemConverts) {
  const std::string entry = EntryName(GetParam());
  int count = 0;
  std::set<std::string> settings;
  for (const Trial& trial : Trials(entry)) {
    settings.insert(trial.Change);
    const std::string& source = SourcePath(trial.SourceIndex);
    ASSERT_FALSE(source.empty()) << "no source clip";
    const std::string output = dir.File("out-" + std::to_string(count++) + Extension(trial.Lists));
    TOutputOptions options;
    std::vector<std::string> adjustments;
    SCOPED_TRACE(entry + " | " + trial.Change + " | " + kSources[trial.SourceIndex].Name);
    const std::string failure = Convert(trial, source, output, options, adjustments);
    for (const std::string& line : adjustments)
      std::printf("adjusted | %s | %s | %s | %s\n", entry.c_str(), trial.Change.c_str(),
                  kSources[trial.SourceIndex].Name, line.c_str());
    EXPECT_EQ(failure, "") << "the conversion must end done";
    if (failure.empty()) CheckOutput(trial, options, output);
    std::remove(output.c_str());
  }
  std::printf("matrix | %s | %d conversions | %zu settings\n", entry.c_str(), count,
              settings.size() - 1);
}

// The 45 entries of the list's first 50 positions.
constexpr int kEntries = 45;

std::vector<int> Positions() {
  std::vector<int> positions;
  for (int i = 0; i < kEntries; ++i) positions.push_back(i);
  return positions;
}

std::string CaseName(const ::testing::TestParamInfo<int>& info) {
  std::string name;
  for (char c : EntryName(info.param))
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return std::to_string(info.param) + "_" + name;
}

INSTANTIATE_TEST_SUITE_P(EveryEntry, ChoiceMatrix, ::testing::ValuesIn(Positions()), CaseName);

}  // namespace
