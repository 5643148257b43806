/*
 * Sets up one file of a run: its output name, the source facts its output options need, and the
 * one task the converter gets. TOutputNames keeps a canonical key for every input of the run and
 * every claimed output, so Choose numbers any name that collides with either, and also an existing
 * file unless overwriting. ProbeSource reads the picture facts and tags through the shared probe,
 * unloads it, then reads the audio facts from the path on its own. AddFileTask adds the input,
 * builds the output options from the settings and those facts, and takes the task away again if
 * the output cannot be set.
 */
#include "ConvertFile.h"

#include <cmath>
#include <exception>
#include <filesystem>

#include "BatchRules.h"
#include "BorderDetect.h"
#include "Catalogue.h"
#include "EncoderCaps.h"
#include "LetterBox.h"
#include "ProbeTags.h"
#include "ProbeText.h"
#include "SourceAudio.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// One spelling for every way of naming a file.
std::string PathKey(const std::string& path) {
  std::error_code ignored;
  // weakly_canonical resolves the part of the path that exists and normalizes the rest, so
  // "x/../a.rm" and "./a.rm" give one key; errors are ignored, and an empty result falls back to
  // the text as given.
  const fs::path canonical = fs::weakly_canonical(fs::absolute(path, ignored), ignored);
  return canonical.empty() ? path : canonical.string();
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

}  // namespace

TOutputNames::TOutputNames(const std::vector<TInputFile>& inputs, bool overwrite)
    : overwrite_(overwrite) {
  // The inputs are keyed once here, so no name Choose returns can be one of the files this run
  // reads.
  for (const TInputFile& input : inputs) inputs_.insert(PathKey(input.Path));
}

std::string TOutputNames::Choose(const std::string& folder, const std::string& source,
                                 const std::string& extension) const {
  // The predicate tells OutputFileName which candidates to pass over: a name of this run always,
  // an existing file only without overwriting.
  const presets::TFileExists exists = [this](const std::string& path) {
    return Taken(path) || (!overwrite_ && Exists(path));
  };
  return presets::OutputFileName(folder, source, extension, false, exists);
}

void TOutputNames::Claim(const std::string& name) {
  // Choose claims nothing; a name is taken only once Claim is called, so the name of a file that
  // failed to start stays free for a later file.
  claimed_.insert(PathKey(name));
}

bool TOutputNames::Taken(const std::string& path) const {
  const std::string key = PathKey(path);
  return inputs_.count(key) > 0 || claimed_.count(key) > 0;
}

TSourceFacts ProbeSource(TAVProbe& probe, const std::string& path, std::string_view charset) {
  TSourceFacts facts;
  try {
    // A source that cannot be loaded, whether it fails or throws, yields default facts rather than
    // an error; the task is still built from them.
    if (!probe.LoadFile(path)) return facts;
  } catch (const std::exception&) {
    return facts;
  }
  if (probe.VideoStreamCount() > 0) {
    TVideoStreamInfo video;
    probe.GetVideoStreamInfo(video);
    facts.VideoSizeCell = component::VideoSizeText(video.Width, video.Height);
    facts.Width = std::max(video.Width, 0);
    facts.Height = std::max(video.Height, 0);
    // A non-finite aspect becomes 0, and the frame rate is set only when both parts are positive,
    // e.g. 30000/1001 gives about 29.97.
    facts.DisplayAspect = std::isfinite(video.DisplayAspect) ? video.DisplayAspect : 0;
    if (video.FrameRateNum > 0 && video.FrameRateDen > 0)
      facts.FrameRate = double(video.FrameRateNum) / video.FrameRateDen;
    // Border detection is deferred: the lambda keeps its own copy of the path and reads the file
    // only if it is called.
    facts.DetectBorders = [path] {
      const component::TBlackBorders found = component::DetectBlackBorders(path);
      return presets::TBorders{found.Top, found.Bottom, found.Left, found.Right};
    };
  } else {
    facts.VideoSizeCell = " ";
  }
  TFormatInfo info;
  probe.GetFormatInfo(info);
  const component::TTagTexts tags = component::ProbeTagTexts(info, charset);
  facts.Tags = {tags.Title, tags.Author, tags.Copyright, tags.Comment};
  // The probe is unloaded before the audio is read, so it holds no file while ReadSourceAudio
  // opens the path again.
  probe.Unload();
  const component::TSourceAudio audio = component::ReadSourceAudio(path);
  facts.AudioSampleRate = audio.SampleRate;
  facts.AudioBitrate = audio.BitRate;
  return facts;
}

TOutputOptions FileOutputOptions(const TFileSettings& settings, int row, const TSourceFacts& source,
                                 std::vector<std::string>* adjustments) {
  TOutputOptions options;
  // The track-bar position is turned into a volume value through VolumeStep; the returned notes
  // are the adjustments made.
  const auto notes = presets::BuildFileOutputOptions(settings.Lists, row,
                                                     presets::VolumeStep(settings.Volume).Value,
                                                     source, component::QueryEncoderCaps, options);
  if (adjustments) *adjustments = notes;
  return options;
}

bool AddFileTask(TMediaConverter& converter, const TFileSettings& settings, int row,
                 const std::string& input, const std::string& output, const TSourceFacts& source,
                 std::string& error, std::vector<std::string>* adjustments) {
  TInputOptions inputOptions;
  InitInputOptions(inputOptions);
  inputOptions.FileName = input;
  inputOptions.StartTime = 0;
  const int index = converter.AddInputFile(input, &inputOptions);
  if (index < 0) {
    error = converter.LastError();
    return false;
  }
  try {
    TOutputOptions options = FileOutputOptions(settings, row, source, adjustments);
    if (converter.SetOutputFile(index, output, &options)) return true;
    error = converter.LastError();
  } catch (const std::exception& e) {
    error = e.what();
  }
  // Reached after the input was added, so the task is removed again and the converter is left
  // without a task, as it was given.
  converter.RemoveTask(index);
  return false;
}

}  // namespace cli
