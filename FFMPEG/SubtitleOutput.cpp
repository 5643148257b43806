// Encoding a decoded subtitle for one output stream (twice for DVB).
#include <cstring>
#include <mutex>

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

void TCustomFFmpeg::OutputSubtitle(TTranscodeRun& run, TOutputStreamRec& ost,
                                   TInputStreamRec& ist, AVSubtitle* subtitle, int64_t pts) {
  (void)run;
  if (pts == AV_NOPTS_VALUE) {
    Log(0, "Subtitle packets must have a pts");
    return;
  }
  constexpr int kBufferSize = 65536;
  if (SubtitleBuffer.size() < kBufferSize) SubtitleBuffer.resize(kBufferSize);
  const bool dvb = ost.Codec->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
  for (int i = 0; i < (dvb ? 2 : 1); ++i) {
    const int size =
        ml::avcodec_encode_subtitle(ost.Codec, SubtitleBuffer.data(), kBufferSize, subtitle);
    if (size <= 0) continue;
    engine::PacketPtr pkt(ml::av_packet_alloc());
    if (!pkt || ml::av_new_packet(pkt.get(), size) < 0) throw FFMpegException("av_malloc fail");
    std::copy(SubtitleBuffer.begin(), SubtitleBuffer.begin() + size, pkt->data);
    pkt->stream_index = ost.StreamIndex;
    pkt->pts = ml::av_rescale_q(pts, ist.Stream->time_base, ost.Stream->time_base);
    if (dvb)
      pkt->pts += 90LL * (i == 0 ? subtitle->start_display_time : subtitle->end_display_time);
    else if (subtitle->end_display_time > subtitle->start_display_time)
      pkt->duration = ml::av_rescale_q(subtitle->end_display_time - subtitle->start_display_time,
                                       AVRational{1, 1000}, ost.Stream->time_base);
    pkt->dts = pkt->pts;
    WritePacket(ost, pkt.get());
  }
}
