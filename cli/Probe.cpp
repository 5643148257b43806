// reelshift-cli probe FILE...: what each file holds, as the window's file list
// shows it, plus the stream counts and the tags as readable text.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "Commands.h"
#include "MediaConverter.h"
#include "ProbeText.h"
#include "ProbeTags.h"
#include "RamPointer.h"
#include "TagCharset.h"

namespace cli {

namespace {

// A blank cell of the window's list reads "none" here.
const char* Shown(const std::string& cell) {
  return cell == " " ? "none" : cell.c_str();
}

void PrintVideo(const TAVProbe& probe) {
  TVideoStreamInfo video;
  if (probe.VideoStreamCount() > 0) probe.GetVideoStreamInfo(video);
  if (video.Width <= 0 || video.Height <= 0) {
    std::printf("Video Size: none\nFrameRate: none\n");
    return;
  }
  const std::string rate = component::FrameRateText(video.FrameRateNum, video.FrameRateDen);
  std::printf("Video Size: %s\n", component::VideoSizeText(video.Width, video.Height).c_str());
  std::printf("FrameRate: %s\n", Shown(rate));
}

void PrintFacts(const TAVProbe& probe, std::string_view charset) {
  PrintVideo(probe);
  TFormatInfo format;
  probe.GetFormatInfo(format);
  std::printf("Duration: %s\n", component::DurationText(format.Duration).c_str());
  std::printf("Streams: %d (video %d, audio %d, subtitle %d)\n", probe.StreamCount(),
              probe.VideoStreamCount(), probe.AudioStreamCount(), probe.SubtitleStreamCount());
  const std::string tags = component::TagLines(component::ProbeTagTexts(format, charset));
  if (!tags.empty()) std::printf("%s\n", tags.c_str());
}

// False when the file cannot be probed. A ".ram" pointer shows the address
// it points to and the facts of a local target.
bool ProbeFile(TAVProbe& probe, const std::string& name, std::string_view charset) {
  std::printf("File: %s\n", name.c_str());
  std::string file = name;
  if (component::IsRamPointerName(name)) {
    component::TFetchLimits noFetching;
    noFetching.Fetch = false;
    component::TRamTarget target;
    std::string error;
    if (!component::FollowRamPointer(name, "", noFetching, target, error)) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s\n", error.c_str());
      return false;
    }
    std::printf("Points to: %s\n", target.Address.c_str());
    if (target.LocalPath.empty()) return true;
    file = target.LocalPath;
  }
  if (!probe.LoadFile(file)) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", probe.LastError().c_str());
    return false;
  }
  PrintFacts(probe, charset);  // of the pointer's target for a pointer
  probe.Unload();
  return true;
}

}  // namespace

int Probe(int argc, char** argv) {
  std::string_view charset = "Auto";
  if (argc >= 2 && std::string_view(argv[0]) == "--tag-encoding") {
    const component::TTagCharset* chosen = component::FindTagCharset(argv[1]);
    if (!chosen) {
      std::fprintf(stderr, "unknown tag encoding \"%s\"\n", argv[1]);
      return 2;
    }
    charset = chosen->Name;
    argc -= 2;
    argv += 2;
  }
  if (argc < 1) {
    std::fprintf(stderr, "usage: reelshift-cli probe [--tag-encoding NAME] FILE...\n");
    return 2;
  }
  TMediaConverter converter;
  if (!converter.LoadLibraries("", true)) {
    std::fprintf(stderr, "%s\n", converter.LastError().c_str());
    return 1;
  }
  int status = 0;
  try {
    for (int i = 0; i < argc; ++i) {
      if (i > 0) std::printf("\n");
      if (!ProbeFile(converter.Probe, argv[i], charset)) status = 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return status;
}

}  // namespace cli
