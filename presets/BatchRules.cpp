/*
 * Rules for batch conversion: the output file's name beside or in place of another, the source
 * aspect ratio as text, the volume slider's steps and a progress percentage. Existence checks go
 * through an optional callback and fall back to the real file system.
 */
#include "BatchRules.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>

namespace presets {
namespace {

bool Exists(const TFileExists& exists, const std::string& path) {
  // A null callback means the real file system is asked, and an error there counts as absent.
  if (exists) return exists(path);
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// Index of the dot that starts the last component's extension, or npos.
size_t ExtensionDot(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder, so "/a.b/c" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return std::string::npos;
  return dot;
}

std::string WithoutExtension(const std::string& path) {
  return path.substr(0, ExtensionDot(path));
}

std::string Trim(std::string_view text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

bool ParseInt(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars takes no '+' or blanks, and the whole text must be consumed, so "12px" fails.
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Decimal text of value to at most `decimals` places, without trailing zeros.
std::string ShortDecimal(double value, int decimals) {
  // With 4 decimals, 16/9 scales to 17778, giving "1" and "7778", so "1.7778". A value of 1.5
  // gives 15000, and its tail "5000" trims to "5".
  const double scale = std::pow(10.0, decimals);
  const long long scaled = std::llrint(value * scale);
  std::string text = std::to_string(scaled / static_cast<long long>(scale));
  const long long fraction = scaled % static_cast<long long>(scale);
  if (fraction == 0) return text;
  std::string tail = std::to_string(fraction);
  // Leading zeros that the fraction lost come back: 1.05 to 2 places gives fraction 5, so "05".
  tail.insert(0, decimals - tail.size(), '0');
  while (tail.back() == '0') tail.pop_back();
  return text + "." + tail;
}

// The slider's positions 0..10 in order, each a label and its value.
constexpr TVolumeStep kVolumeSteps[] = {{"0%", 1},     {"20%", 50},   {"40%", 100},  {"60%", 150},
                                        {"80%", 200},  {"100%", 255}, {"120%", 300}, {"140%", 350},
                                        {"160%", 400}, {"180%", 450}, {"200%", 600}};

}  // namespace

std::string UniqueOutputName(const std::string& name, const std::string& ext,
                             const TFileExists& exists) {
  const std::string base = WithoutExtension(name);
  // If "a.mp4" exists, "a-1.mp4", "a-2.mp4" and so on are tried until one is free.
  if (!Exists(exists, base + ext)) return base + ext;
  for (int n = 1;; ++n) {
    const std::string candidate = base + "-" + std::to_string(n) + ext;
    if (!Exists(exists, candidate)) return candidate;
  }
}

std::string OutputFileName(const std::string& folder, const std::string& source,
                           std::string_view outputExtension, bool overwrite,
                           const TFileExists& exists) {
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const std::string trimmed = Trim(source);
  // With no slash, rfind gives npos, and npos + 1 is 0, so the whole name is taken.
  const std::string sourceName = trimmed.substr(trimmed.rfind('/') + 1);
  std::string ext = ".";
  for (char c : outputExtension)
    ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string name = (dir == "/" ? dir : dir + "/") + sourceName;
  // Overwriting skips every existence check.
  if (overwrite) return WithoutExtension(name) + ext;
  return UniqueOutputName(name, ext, exists);
}

std::string SourceAspectText(const std::string& videoSizeCell) {
  std::string size = Trim(videoSizeCell);
  // An empty cell counts as 640x480, and any malformed size also gives "1.3333".
  if (size.empty()) size = "640x480";
  const size_t x = size.find('x');
  int width = 0, height = 0;
  if (x == std::string::npos || !ParseInt(std::string_view(size).substr(0, x), width) ||
      !ParseInt(std::string_view(size).substr(x + 1), height) || width <= 0 || height <= 0)
    return "1.3333";
  return ShortDecimal(double(width) / height, 4);
}

void ApplyAspectChoice(int aspectItemIndex, const std::string& videoSizeCell,
                       TOutputOptions& options) {
  // Indexes other than 0..2 leave AspectRatio as it was.
  switch (aspectItemIndex) {
    case 0:
      options.AspectRatio = SourceAspectText(videoSizeCell);
      break;
    case 1:
      options.AspectRatio = "4:3";
      break;
    case 2:
      options.AspectRatio = "16:9";
      break;
    default:
      break;
  }
}

TVolumeStep VolumeStep(int position) {
  // Out-of-range positions are clamped to the first or last step.
  return kVolumeSteps[std::clamp(position, 0, static_cast<int>(std::size(kVolumeSteps)) - 1)];
}

int ProgressPercent(int64_t current, int64_t total) {
  if (total <= 0 || current <= 0) return 0;
  // The 128-bit product cannot overflow for any int64 current, and results past 100 are capped.
  // For example, 3 of 7 gives 42.
  const auto percent = static_cast<__int128>(current) * 100 / total;
  return percent >= 100 ? 100 : static_cast<int>(percent);
}

}  // namespace presets
