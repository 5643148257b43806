/*
 * Measures black bars around a video's picture by decoding evenly spaced key pictures and scanning
 * their 8-bit luma plane. DetectBlackBorders opens the first video stream and seeks to the middle
 * of each of `samples` equal slices of the duration. For each decoded picture, PictureBorders
 * counts the black rows and columns at each edge. Per side the smallest count is kept, so a bar
 * counts only if every measured picture has it. When nothing can be measured, such as with no
 * video, no luma plane, a samples value below 1, or an all-black picture, the result is a
 * value-initialized TBlackBorders.
 */
#include "BorderDetect.h"

#include <algorithm>
#include <mutex>

#include "FFmpeg.h"

namespace component {
namespace {

constexpr int kBlackMean = 32;
constexpr int kBlackPeak = 48;

// Pixel formats whose first plane is 8-bit luma.
constexpr AVPixelFormat kLumaFormats[] = {
    AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUVJ422P,
    AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUV411P, AV_PIX_FMT_YUV410P,
    AV_PIX_FMT_YUV440P, AV_PIX_FMT_GRAY8,    AV_PIX_FMT_NV12,    AV_PIX_FMT_NV21};

bool HasLumaPlane(int format) {
  return std::find(std::begin(kLumaFormats), std::end(kLumaFormats), format) !=
         std::end(kLumaFormats);
}

// Whether count samples, step apart from first, are black.
bool BlackLine(const unsigned char* first, int count, int step) {
  int sum = 0;
  for (int i = 0; i < count; ++i) {
    const int value = first[static_cast<ptrdiff_t>(i) * step];
    if (value > kBlackPeak) return false;
    sum += value;
  }
  return sum <= kBlackMean * count;
}

struct TLines {
  const unsigned char* Luma;
  int LineSize, Width, Height;
  // Row walks one line's bytes; Column steps down the picture by LineSize.
  bool Row(int y) const { return BlackLine(Luma + static_cast<ptrdiff_t>(y) * LineSize, Width, 1); }
  bool Column(int x) const { return BlackLine(Luma + x, Height, LineSize); }
};

struct TInput {
  engine::InputContextPtr Format;
  engine::CodecContextPtr Decoder;
  int Stream = -1;
};

bool OpenVideo(const std::string& fileName, TInput& input) {
  AVFormatContext* context = nullptr;
  // On failure the library frees the context, so input.Format stays empty.
  if (ml::avformat_open_input(&context, fileName.c_str(), nullptr, nullptr) < 0) return false;
  input.Format.reset(context);
  {
    std::lock_guard<std::mutex> guard(CodecOpenLock());
    if (ml::avformat_find_stream_info(context, nullptr) < 0) return false;
  }
  // Only the first video stream is used.
  for (unsigned i = 0; i < context->nb_streams && input.Stream < 0; ++i)
    if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) input.Stream = int(i);
  if (input.Stream < 0) return false;
  const AVCodecParameters* parameters = context->streams[input.Stream]->codecpar;
  const AVCodec* codec = ml::avcodec_find_decoder(parameters->codec_id);
  if (!codec) return false;
  input.Decoder.reset(ml::avcodec_alloc_context3(codec));
  if (!input.Decoder || ml::avcodec_parameters_to_context(input.Decoder.get(), parameters) < 0)
    return false;
  // The decoder is opened under the same lock that the probe's stream lookup uses.
  std::lock_guard<std::mutex> guard(CodecOpenLock());
  return ml::avcodec_open2(input.Decoder.get(), codec, nullptr) >= 0;
}

// Decodes the next key picture of the stream on its own (the decoder is
// drained and flushed), so no picture is decoded without its references.
bool NextKeyPicture(TInput& input, AVPacket* packet, AVFrame* frame) {
  // Packets of other streams, and packets that are not key packets, are released and skipped.
  int read = ml::av_read_frame(input.Format.get(), packet);
  while (read >= 0 &&
         (packet->stream_index != input.Stream || !(packet->flags & AV_PKT_FLAG_KEY))) {
    ml::av_packet_unref(packet);
    read = ml::av_read_frame(input.Format.get(), packet);
  }
  if (read < 0) return false;
  ml::avcodec_send_packet(input.Decoder.get(), packet);
  ml::av_packet_unref(packet);
  // Sending null drains the decoder, so the key packet's picture comes out even from a decoder
  // that delays output. The flush that follows lets the decoder take packets again for the next
  // sample.
  ml::avcodec_send_packet(input.Decoder.get(), nullptr);
  const bool decoded = ml::avcodec_receive_frame(input.Decoder.get(), frame) >= 0;
  ml::avcodec_flush_buffers(input.Decoder.get());
  return decoded;
}

// Seeks to the key picture at or before target (microseconds) and decodes
// it; where the file cannot seek, the next key picture.
bool PictureAt(TInput& input, int64_t target, AVPacket* packet, AVFrame* frame) {
  // With stream index -1 the target is in microseconds. The seek's result is ignored, so a failed
  // seek simply reads on.
  ml::av_seek_frame(input.Format.get(), -1, target, AVSEEK_FLAG_BACKWARD);
  return NextKeyPicture(input, packet, frame);
}

void KeepNarrowest(const TBlackBorders& picture, TBlackBorders& all) {
  all.Top = std::min(all.Top, picture.Top);
  all.Bottom = std::min(all.Bottom, picture.Bottom);
  all.Left = std::min(all.Left, picture.Left);
  all.Right = std::min(all.Right, picture.Right);
}

}  // namespace

// Black rows are counted in from the top, and a fully black picture returns false. The bottom
// count is limited to the rows left after the top, and columns are limited the same way, so
// opposite edges never overlap. For example, a 1080-line picture with 140 black lines above and
// below gives top 140 and bottom 140.
bool PictureBorders(const unsigned char* luma, int lineSize, int width, int height,
                    TBlackBorders& borders) {
  const TLines lines{luma, lineSize, width, height};
  int top = 0;
  while (top < height && lines.Row(top)) ++top;
  if (top == height) return false;
  int bottom = 0;
  while (bottom < height - top && lines.Row(height - 1 - bottom)) ++bottom;
  int left = 0;
  while (left < width && lines.Column(left)) ++left;
  int right = 0;
  while (right < width - left && lines.Column(width - 1 - right)) ++right;
  if (left == width) return false;  // dim all over, with no black row
  borders = {top, bottom, left, right};
  return true;
}

TBlackBorders DetectBlackBorders(const std::string& fileName, int samples) {
  TInput input;
  if (!OpenVideo(fileName, input) || !HasLumaPlane(input.Decoder->pix_fmt) || samples < 1)
    return {};
  // An unknown or negative duration counts as 0, so every sample then seeks to the start.
  const int64_t duration = std::max<int64_t>(input.Format->duration, 0);
  engine::PacketPtr packet(ml::av_packet_alloc());
  engine::FramePtr frame(ml::av_frame_alloc());
  if (!packet || !frame) return {};
  // Each side starts at INT32_MAX, so the first measured picture's values become the minimum.
  TBlackBorders all{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
  bool seen = false;
  for (int i = 0; i < samples; ++i) {
    const int64_t target =
        input.Format->start_time == AV_NOPTS_VALUE ? 0 : input.Format->start_time;
    // Samples sit at the midpoints of equal slices. For a duration of 100 s and 4 samples, the
    // targets are 12.5, 37.5, 62.5 and 87.5 s after the start.
    if (!PictureAt(input, target + duration * (2 * i + 1) / (2 * samples), packet.get(),
                   frame.get()))
      break;
    TBlackBorders picture;
    // The decoded frame's own format is checked, because it can differ from the decoder's format
    // as known before decoding.
    if (HasLumaPlane(frame->format) &&
        PictureBorders(frame->data[0], frame->linesize[0], frame->width, frame->height, picture)) {
      KeepNarrowest(picture, all);
      seen = true;
    }
    // Releases the picture before the next sample decodes into the same frame.
    ml::av_frame_unref(frame.get());
  }
  return seen ? all : TBlackBorders{};
}

}  // namespace component
