/*
 * Opens a media file, reads its stream info and reports the first audio stream's parameters from
 * the container. Any failure, or a file with no audio, gives the all-zero TSourceAudio.
 */
#include "SourceAudio.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "FFmpeg.h"

namespace component {

TSourceAudio ReadSourceAudio(const std::string& fileName) {
  AVFormatContext* context = nullptr;
  if (ml::avformat_open_input(&context, fileName.c_str(), nullptr, nullptr) < 0) return {};
  // The context is handed to InputContextPtr before any early return.
  const engine::InputContextPtr input(context);
  {
    std::lock_guard<std::mutex> guard(CodecOpenLock());
    // Stream-info probing runs while CodecOpenLock() is held.
    if (ml::avformat_find_stream_info(context, nullptr) < 0) return {};
  }
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVCodecParameters* audio = context->streams[i]->codecpar;
    if (audio->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    // bit_rate is 64-bit: a negative value becomes 0 (unknown), and anything above INT_MAX is
    // capped.
    const int64_t rate = std::clamp<int64_t>(audio->bit_rate, 0, std::numeric_limits<int>::max());
    return {audio->sample_rate, audio->ch_layout.nb_channels, static_cast<int>(rate)};
  }
  return {};
}

}  // namespace component
