/*
 * Probes one file for the file list and turns the probe's results into display text. ProbeRow
 * loads the file, fills video size, frame rate and aspect through FillVideo, then reads duration
 * and tags from the format info and unloads the probe.
 */
#include "RowFacts.h"

#include <cmath>

#include "ProbeText.h"
#include "ProbeTags.h"

namespace {

void FillVideo(const TAVProbe& probe, TRowFacts& facts) {
  // The blanks are set before the early returns, so a file with no usable video stream still gets
  // a blank cell.
  facts.VideoSize = " ";
  facts.FrameRate = " ";
  if (probe.VideoStreamCount() == 0) return;
  TVideoStreamInfo video;
  probe.GetVideoStreamInfo(video);
  // A stream that reports no positive size leaves Width, Height and the aspect at 0.
  if (video.Width <= 0 || video.Height <= 0) return;
  facts.Width = video.Width;
  facts.Height = video.Height;
  facts.VideoSize = component::VideoSizeText(video.Width, video.Height);
  facts.FrameRate = component::FrameRateText(video.FrameRateNum, video.FrameRateDen);
  if (std::isfinite(video.DisplayAspect) && video.DisplayAspect > 0)
    facts.DisplayAspect = video.DisplayAspect;
}

}  // namespace

TRowFacts ProbeRow(TAVProbe& probe, const std::string& fileName, std::string_view charset) {
  TRowFacts facts;
  // A failed load returns at once with only Loaded and Error set; the probe is not unloaded on
  // that path.
  facts.Loaded = probe.LoadFile(fileName);
  if (!facts.Loaded) {
    facts.Error = probe.LastError();
    return facts;
  }
  FillVideo(probe, facts);
  TFormatInfo info;
  probe.GetFormatInfo(info);
  facts.Duration = component::DurationText(info.Duration);
  facts.Tags = component::TagLines(component::ProbeTagTexts(info, charset));
  probe.Unload();
  return facts;
}
