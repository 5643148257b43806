/*
 * Turns a picture size, a frame-rate fraction and a duration in microseconds into the short texts
 * shown for a probed file. Each function stands alone and shares no state.
 */
#include "ProbeText.h"

#include <cmath>
#include <cstdio>

namespace component {

std::string VideoSizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

std::string FrameRateText(int numerator, int denominator) {
  if (numerator <= 0 || denominator <= 0) return " ";
  // Hundredths rounded to the nearest, ties to even; then the shortest form.
  const long long hundredths = std::llrint(static_cast<double>(numerator) / denominator * 100);
  // For example, 30000/1001 is 29.97002…, which gives 2997 hundredths and so "29" and ".97".
  // 24000/1001 gives 2398 and so "23.98".
  std::string result = std::to_string(hundredths / 100);
  const long long fraction = hundredths % 100;
  if (fraction == 0) return result;
  std::string tail = (fraction < 10 ? "0" : "") + std::to_string(fraction);
  // Only one zero can trail, since the tail has two digits: 2.5 gives 250, so "50" becomes "5" and
  // the text is "2.5".
  if (tail.back() == '0') tail.pop_back();
  return result + "." + tail;
}

std::string DurationText(int64_t microseconds) {
  const int64_t seconds = microseconds / 1000000;
  const int64_t minutes = seconds / 60;
  char text[96];
  // Any negative field prints a '-', and that is how a negative duration is caught two lines
  // below.
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(minutes / 60),
                static_cast<long long>(minutes % 60),
                static_cast<long long>(seconds - 60 * minutes));
  const std::string result = text;
  return result.find('-') == std::string::npos ? result : "Unknown";
}

}  // namespace component
