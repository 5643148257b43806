// Encoding a decoded subtitle for one output stream (DVB: a packet that shows
// it and one that clears it).
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "FFmpeg.h"
#include "TranscodeTypes.h"

namespace engine {

// The source's own decoder is opened only after the encoders, so a
// short-lived decoder of the same stream provides the header.
void PrepareSubtitleEncoder(AVCodecContext* enc, const AVStream* source) {
  if (enc->time_base.num <= 0 || enc->time_base.den <= 0) enc->time_base = source->time_base;
  if (enc->subtitle_header) return;
  const AVCodec* decoder = ml::avcodec_find_decoder(source->codecpar->codec_id);
  if (!decoder) return;
  CodecContextPtr dec(ml::avcodec_alloc_context3(decoder));
  if (!dec || ml::avcodec_parameters_to_context(dec.get(), source->codecpar) < 0) return;
  std::lock_guard<std::mutex> lock(CodecOpenLock());
  if (ml::avcodec_open2(dec.get(), decoder, nullptr) < 0 || dec->subtitle_header_size <= 0) {
    dec.reset();
    return;
  }
  enc->subtitle_header = static_cast<uint8_t*>(ml::av_mallocz(dec->subtitle_header_size + 1));
  if (enc->subtitle_header) {
    std::memcpy(enc->subtitle_header, dec->subtitle_header, dec->subtitle_header_size);
    enc->subtitle_header_size = dec->subtitle_header_size;
  }
  dec.reset();
}

}  // namespace engine

namespace {

constexpr int kSubtitleBufferSize = 65536;

// The encoded subtitle as a packet at `pts` (output stream time base); none
// when the encoder gives nothing.
engine::PacketPtr EncodeSubtitle(const TOutputStreamRec& ost, std::vector<uint8_t>& buffer,
                                 const AVSubtitle& subtitle, int64_t pts) {
  const int size =
      ml::avcodec_encode_subtitle(ost.Codec, buffer.data(), kSubtitleBufferSize, &subtitle);
  if (size <= 0) return nullptr;
  engine::PacketPtr pkt(ml::av_packet_alloc());
  if (!pkt || ml::av_new_packet(pkt.get(), size) < 0) throw FFMpegException("av_malloc fail");
  std::copy(buffer.begin(), buffer.begin() + size, pkt->data);
  pkt->stream_index = ost.StreamIndex;
  pkt->pts = pkt->dts = pts;
  return pkt;
}

int64_t FromMs(uint32_t ms, const AVStream* st) {
  return ml::av_rescale_q(ms, AVRational{1, 1000}, st->time_base);
}

}  // namespace

// A DVB subtitle goes out as two packets: one shows it, the other clears the
// screen at its end. The clear is held until the next subtitle of the stream
// (which replaces the screen itself, so a clear not due before it is dropped)
// or the end of the run: written at once it would come before the next
// subtitle with a later time, which muxers refuse.
void TCustomFFmpeg::OutputSubtitle(TTranscodeRun& run, TOutputStreamRec& ost,
                                   TInputStreamRec& ist, AVSubtitle* subtitle, int64_t pts) {
  (void)run;
  if (pts == AV_NOPTS_VALUE) {
    Log(0, "Subtitle packets must have a pts");
    return;
  }
  if (SubtitleBuffer.size() < kSubtitleBufferSize) SubtitleBuffer.resize(kSubtitleBufferSize);
  const int64_t at = ml::av_rescale_q(pts, ist.Stream->time_base, ost.Stream->time_base);
  if (ost.Codec->codec_id != AV_CODEC_ID_DVB_SUBTITLE) {
    engine::PacketPtr pkt = EncodeSubtitle(ost, SubtitleBuffer, *subtitle, at);
    if (!pkt) return;
    if (subtitle->end_display_time > subtitle->start_display_time)
      pkt->duration = FromMs(subtitle->end_display_time - subtitle->start_display_time, ost.Stream);
    WritePacket(ost, pkt.get());
    return;
  }
  const int64_t shown = at + FromMs(subtitle->start_display_time, ost.Stream);
  if (ost.PendingClear && ost.PendingClear->pts < shown) WritePacket(ost, ost.PendingClear.get());
  ost.PendingClear.reset();
  if (engine::PacketPtr pkt = EncodeSubtitle(ost, SubtitleBuffer, *subtitle, shown))
    WritePacket(ost, pkt.get());
  if (subtitle->num_rects == 0) return;
  AVSubtitle clear{};
  clear.pts = subtitle->pts;
  ost.PendingClear = EncodeSubtitle(ost, SubtitleBuffer, clear,
                                    at + FromMs(subtitle->end_display_time, ost.Stream));
}

void TCustomFFmpeg::FlushSubtitles(TTranscodeRun& run) {
  for (auto& ost : run.OutputStreams)
    if (ost->PendingClear) {
      WritePacket(*ost, ost->PendingClear.get());
      ost->PendingClear.reset();
    }
}
