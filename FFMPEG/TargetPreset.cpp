// Target presets: everything an output needs to be a standard VCD, SVCD, DVD
// or DV stream, for the PAL, NTSC or NTSC film norm.
#include <cmath>
#include <span>

#include "Format.h"
#include "OptionTable.h"

namespace {

// Values index kFrameRates, so their order must match that table: 25, 30000/1001, 24000/1001.
enum Norm { kPal = 0, kNtsc = 1, kFilm = 2 };

// Says what ApplyStep does with a step's value; FrameRate ignores the value and takes its rate
// from the norm.
enum class Step {
  VideoCodec,
  AudioCodec,
  OutputFormat,
  FrameSize,
  PixelFormat,
  FrameRate,  // by norm
  Generic,
  SampleRate,
  Channels,
  ChannelsIfMono,
  MuxPreload,
  AspectIfUnset,
};

// One step of a preset; `ntsc` (NTSC and film) defaults to `pal` when null.
struct PresetStep {
  Step step;
  // Option name, read only by Generic steps; the other kinds leave it empty.
  const char* name;
  const char* pal;
  const char* ntsc;
};

constexpr const char* kFrameRates[] = {"25", "30000/1001", "24000/1001"};

// ApplyStep runs these in table order; gop's second value serves both NTSC and film.
constexpr PresetStep kVcd[] = {
    {Step::VideoCodec, "", "mpeg1video", nullptr},
    {Step::AudioCodec, "", "mp2", nullptr},
    {Step::OutputFormat, "", "vcd", nullptr},
    {Step::FrameSize, "", "352x288", "352x240"},
    {Step::FrameRate, "", "", nullptr},
    {Step::Generic, "gop", "15", "18"},
    {Step::Generic, "b", "1150000", nullptr},
    {Step::Generic, "maxrate", "1150000", nullptr},
    {Step::Generic, "minrate", "1150000", nullptr},
    {Step::Generic, "bufsize", "327680", nullptr},
    {Step::Generic, "ab", "224000", nullptr},
    {Step::SampleRate, "", "44100", nullptr},
    {Step::Channels, "", "2", nullptr},
    {Step::Generic, "packetsize", "2324", nullptr},
    {Step::Generic, "muxrate", "1411200", nullptr},
    {Step::MuxPreload, "", "0.44", nullptr},
    {Step::AspectIfUnset, "", "4:3", nullptr},
};

constexpr PresetStep kSvcd[] = {
    {Step::VideoCodec, "", "mpeg2video", nullptr},
    {Step::AudioCodec, "", "mp2", nullptr},
    {Step::OutputFormat, "", "svcd", nullptr},
    {Step::FrameSize, "", "480x576", "480x480"},
    {Step::FrameRate, "", "", nullptr},
    {Step::Generic, "gop", "15", "18"},
    {Step::Generic, "b", "2040000", nullptr},
    {Step::Generic, "maxrate", "2516000", nullptr},
    {Step::Generic, "minrate", "0", nullptr},
    {Step::Generic, "bufsize", "1835008", nullptr},
    {Step::Generic, "flags", "+SCAN_OFFSET", nullptr},
    {Step::Generic, "ab", "224000", nullptr},
    {Step::SampleRate, "", "44100", nullptr},
    {Step::Generic, "packetsize", "2324", nullptr},
    {Step::ChannelsIfMono, "", "2", nullptr},
    {Step::AspectIfUnset, "", "4:3", nullptr},
};

constexpr PresetStep kDvd[] = {
    {Step::VideoCodec, "", "mpeg2video", nullptr},
    {Step::AudioCodec, "", "ac3", nullptr},
    {Step::OutputFormat, "", "dvd", nullptr},
    {Step::FrameSize, "", "720x576", "720x480"},
    {Step::FrameRate, "", "", nullptr},
    {Step::Generic, "gop", "15", "18"},
    {Step::Generic, "b", "6000000", nullptr},
    {Step::Generic, "maxrate", "9000000", nullptr},
    {Step::Generic, "minrate", "0", nullptr},
    {Step::Generic, "bufsize", "1835008", nullptr},
    {Step::Generic, "packetsize", "2048", nullptr},
    {Step::Generic, "muxrate", "10080000", nullptr},
    {Step::Generic, "ab", "448000", nullptr},
    {Step::SampleRate, "", "48000", nullptr},
    {Step::ChannelsIfMono, "", "2", nullptr},
    {Step::AspectIfUnset, "", "16:9", nullptr},
};

// DV presets set no codecs or bit rates, only the format, size, pixel format, rate and audio.
constexpr PresetStep kDv[] = {
    {Step::OutputFormat, "", "dv", nullptr},       {Step::FrameSize, "", "720x576", "720x480"},
    {Step::PixelFormat, "", "yuv420p", "yuv411p"}, {Step::FrameRate, "", "", nullptr},
    {Step::SampleRate, "", "48000", nullptr},      {Step::Channels, "", "2", nullptr},
};

constexpr PresetStep kDv50[] = {
    {Step::OutputFormat, "", "dv", nullptr},     {Step::FrameSize, "", "720x576", "720x480"},
    {Step::PixelFormat, "", "yuv422p", nullptr}, {Step::FrameRate, "", "", nullptr},
    {Step::SampleRate, "", "48000", nullptr},    {Step::Channels, "", "2", nullptr},
};

// A DV stream has no 24000/1001 Hz mode (the muxer would label the pictures
// 29.97 Hz and the film would play fast, losing its sound): film goes into
// NTSC DV, the synchronisation repeating pictures to 30000/1001 Hz.
struct Preset {
  std::string_view kind;
  std::span<const PresetStep> steps;
  bool filmAsNtsc = false;
};

// SetTargetPreset uses the first entry whose kind matches exactly.
constexpr Preset kPresets[] = {
    {"vcd", kVcd},         {"svcd", kSvcd}, {"dvd", kDvd}, {"dv", kDv, true},
    {"dv50", kDv50, true},
};

struct NormName {
  std::string_view name;
  Norm norm;
};

constexpr NormName kNorms[] = {{"pal", kPal}, {"ntsc", kNtsc}, {"film", kFilm}};

// PAL for 25 Hz, NTSC for 29.97 and 23.976 Hz (rate x 1000, rounded); -1 otherwise.
int NormOfRate(double millihertz) {
  if (!std::isfinite(millihertz)) return -1;
  const double rounded = std::nearbyint(millihertz);
  // Film rates land on NTSC here, so a rate alone never selects the film norm; only a name or the
  // fallback does.
  if (rounded == 25000) return kPal;
  if (rounded == 29970 || rounded == 23976) return kNtsc;
  return -1;
}

// Exact, case-sensitive match against pal, ntsc and film; -1 for anything else, including an empty
// name.
int NamedNorm(const std::string& name) {
  for (const NormName& n : kNorms)
    if (n.name == name) return n.norm;
  return -1;
}

// Returns the norm of the first video decoder, over all input files in order, whose time base maps
// to one. A time base of 1001/30000 gives 29970.03 millihertz, which rounds to 29970 and so to
// NTSC. Missing codecs, non-video streams and non-positive numerators are skipped.
int NormOfInputStreams(const TCustomFFmpeg& e) {
  for (int i = 0; i < e.NbInputFiles; ++i)
    for (const engine::CodecContextPtr& codec : e.InputFiles[i].Codecs) {
      if (!codec || codec->codec_type != AVMEDIA_TYPE_VIDEO || codec->time_base.num <= 0) continue;
      const int norm = NormOfRate(codec->time_base.den * 1000.0 / codec->time_base.num);
      if (norm >= 0) return norm;
    }
  return -1;
}

// Resolution order: a named norm, then the requested frame rate, then the input streams, then the
// fallback name, where anything but film or ntsc means PAL. A zero frame-rate denominator throws
// only when no norm is named.
int DecideNorm(TCustomFFmpeg& e, const std::string& norm, const std::string& fallback) {
  const int named = NamedNorm(norm);
  if (named >= 0) return named;
  if (e.FrameRate.den == 0) throw FFMpegException("frame_rate is invalid.");
  int decided = NormOfRate(static_cast<double>(e.FrameRate.num) * 1000.0 / e.FrameRate.den);
  if (decided < 0) decided = NormOfInputStreams(e);
  if (decided < 0) decided = fallback == "film" ? kFilm : fallback == "ntsc" ? kNtsc : kPal;
  if (e.Verbose > 0) e.LogF(1, "Assuming %s for target.", decided == kPal ? "PAL" : "NTSC");
  return decided;
}

void ApplyStep(TCustomFFmpeg& e, const PresetStep& s, int norm) {
  // Film counts as non-PAL, so it takes the NTSC value where one is given; a null ntsc falls back
  // to pal.
  const std::string value = norm != kPal && s.ntsc ? s.ntsc : s.pal;
  switch (s.step) {
    case Step::VideoCodec:
      return e.SetVideoCodec(value);
    case Step::AudioCodec:
      return e.SetAudioCodec(value);
    case Step::OutputFormat:
      return e.SetOutputFormat(value);
    case Step::FrameSize:
      return e.SetFrameSize(value);
    case Step::PixelFormat:
      return e.ParseOption("pix_fmt", value);
    case Step::FrameRate:
      // The step's own strings are ignored; norm 0..2 indexes kFrameRates directly.
      return e.SetFrameRate(kFrameRates[norm]);
    case Step::Generic:
      e.SetGenericOption(s.name, value);
      return;
    case Step::SampleRate:
      return e.SetSampleRate(engine::StrictInt32(value));
    case Step::Channels:
      e.AudioChannels = engine::StrictInt32(value);
      return;
    case Step::ChannelsIfMono:
      // Only mono is raised to stereo; any other channel count chosen earlier stays.
      if (e.AudioChannels == 1) e.AudioChannels = engine::StrictInt32(value);
      return;
    case Step::MuxPreload:
      return e.SetMuxPreload(engine::StrictFloat(value));
    case Step::AspectIfUnset:
      // A zero FrameAspectRatio counts as unset, so an aspect given before the target takes
      // precedence.
      if (e.FrameAspectRatio == 0) e.SetAspectRatio(value);
      return;
  }
}

}  // namespace

void TCustomFFmpeg::SetTargetPreset(const std::string& kind, const std::string& norm,
                                    const std::string& fallbackNorm) {
  // The norm is decided before the kind is looked up, so an unknown kind can still fail first on
  // an invalid frame rate.
  int decided = DecideNorm(*this, norm, fallbackNorm);
  for (const Preset& preset : kPresets) {
    if (preset.kind != kind) continue;
    // Film becomes NTSC here, which also selects the NTSC frame size and the 30000/1001 rate for
    // every following step.
    if (preset.filmAsNtsc && decided == kFilm) {
      Log(0, "DV has no 24000/1001 fps mode: film is written as NTSC DV at 30000/1001 fps");
      decided = kNtsc;
    }
    for (const PresetStep& step : preset.steps) ApplyStep(*this, step, decided);
    return;
  }
  // Reached only when no preset's kind matched.
  throw FFMpegException("Unknown target type");
}
