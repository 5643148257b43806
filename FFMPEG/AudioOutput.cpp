// Decoded audio on its way to an output stream: volume, synchronisation by
// trimming, padding or drift compensation, channel and rate conversion,
// framing through the FIFO into whole encoder frames, encoding.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "FFmpeg.h"
#include "Format.h"
#include "MuxerTraits.h"
#include "TranscodeTypes.h"

namespace {

// Cap, in bytes, on the buffer SynchroniseAudio builds when it pads with silence. A larger gap is
// filled over several chunks, because IsStart stays set until the padding fits.
constexpr int kMaxSilenceBytes = 131072;

// Returns the library's default layout for a channel count, by value.
AVChannelLayout DefaultLayout(int channels) {
  AVChannelLayout layout{};
  ml::av_channel_layout_default(&layout, channels);
  return layout;
}

// Gives swresample a layout it can use. An unspecified order or a non-positive count is replaced
// by the default layout for that count, or by mono when the count is 0 or less. Otherwise a deep
// copy is made, so the caller can uninit the result without touching the source layout.
AVChannelLayout UsableLayout(const AVChannelLayout& layout) {
  if (layout.order == AV_CHANNEL_ORDER_UNSPEC || layout.nb_channels <= 0)
    return DefaultLayout(layout.nb_channels > 0 ? layout.nb_channels : 1);
  AVChannelLayout copy{};
  ml::av_channel_layout_copy(&copy, &layout);
  return copy;
}

// Allocates and initialises a resampling context from output and input layout, sample format and
// rate. It returns null on either failure, freeing a context that was allocated but failed to
// initialise.
SwrContext* MakeSwr(const AVChannelLayout& outLayout, AVSampleFormat outFormat, int outRate,
                    const AVChannelLayout& inLayout, AVSampleFormat inFormat, int inRate) {
  SwrContext* swr = nullptr;
  if (ml::swr_alloc_set_opts2(&swr, const_cast<AVChannelLayout*>(&outLayout), outFormat, outRate,
                              const_cast<AVChannelLayout*>(&inLayout), inFormat, inRate, 0,
                              nullptr) < 0)
    return nullptr;
  if (ml::swr_init(swr) < 0) {
    ml::swr_free(&swr);
    return nullptr;
  }
  return swr;
}

}  // namespace

// Scales interleaved signed 16-bit samples in place by AudioVolume/256, so 256 is unity and the
// +128 rounds before the shift. Example: 1000 at volume 512 gives (512000+128)>>8 = 2000, while
// 20000 at 512 gives 40000 and is clamped to 32767. size is in bytes, so an odd trailing byte is
// left alone.
void TCustomFFmpeg::ApplyVolume(uint8_t* data, int size) {
  auto* samples = reinterpret_cast<int16_t*>(data);
  for (int i = 0; i < size / 2; ++i) {
    const int v = (samples[i] * AudioVolume + 128) >> 8;
    samples[i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
  }
}

// Converts a decoded frame into interleaved S16 in AudioDecodeBuffer and returns its byte count,
// or 0 for an empty frame or a failed conversion. It also records the frame's channel count and
// rate on the input stream, which later stages use to turn bytes into samples.
int TCustomFFmpeg::ToInterleavedS16(TInputStreamRec& ist, const AVFrame* frame) {
  const int channels = frame->ch_layout.nb_channels;
  if (channels <= 0 || frame->sample_rate <= 0 || frame->nb_samples <= 0) return 0;
  ist.Channels = channels;
  ist.SampleRate = frame->sample_rate;
  // Samples × 2 bytes × channels; e.g. 1024 samples of stereo make 4096 bytes.
  const size_t bytes = static_cast<size_t>(frame->nb_samples) * 2 * channels;
  // The buffer only grows and never falls below 192000 bytes, so most frames cause no
  // reallocation.
  if (AudioDecodeBuffer.size() < std::max<size_t>(bytes, 192000))
    AudioDecodeBuffer.resize(std::max<size_t>(bytes, 192000));
  // Packed S16 already has the target layout, so plane 0 is copied as is.
  if (frame->format == AV_SAMPLE_FMT_S16) {
    std::memcpy(AudioDecodeBuffer.data(), frame->data[0], bytes);
    return static_cast<int>(bytes);
  }
  // The cached converter is rebuilt whenever format, channel count or rate change between frames.
  // It converts the sample format only, with the same layout and rate on both sides.
  if (!ist.ToInterleaved || ist.ToInterleavedFormat != frame->format ||
      ist.ToInterleavedChannels != channels || ist.ToInterleavedRate != frame->sample_rate) {
    AVChannelLayout layout = UsableLayout(frame->ch_layout);
    ist.ToInterleaved.reset(MakeSwr(layout, AV_SAMPLE_FMT_S16, frame->sample_rate, layout,
                                    static_cast<AVSampleFormat>(frame->format),
                                    frame->sample_rate));
    // MakeSwr has read the layout, so the local copy is released here.
    ml::av_channel_layout_uninit(&layout);
    if (!ist.ToInterleaved) return 0;
    ist.ToInterleavedFormat = frame->format;
    ist.ToInterleavedChannels = channels;
    ist.ToInterleavedRate = frame->sample_rate;
  }
  uint8_t* out = AudioDecodeBuffer.data();
  const int converted =
      ml::swr_convert(ist.ToInterleaved.get(), &out, frame->nb_samples,
                      const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  // swr_convert counts samples per channel; multiplying back gives bytes.
  return converted > 0 ? converted * 2 * channels : 0;
}

// Builds the resampler from the input's S16 layout and rate to the encoder's layout and rate. The
// existing one is reused while the input's channel count and rate stay the same. A failure throws,
// ending the run.
void TCustomFFmpeg::EnsureResampler(TOutputStreamRec& ost, const TInputStreamRec& ist) {
  AVCodecContext* enc = ost.Codec;
  if (ost.Resampler && ost.ResamplerInChannels == ist.Channels &&
      ost.ResamplerInRate == ist.SampleRate)
    return;
  // The input side takes the default layout for its count, since ToInterleavedS16 records only the
  // channel count.
  AVChannelLayout in = DefaultLayout(ist.Channels);
  AVChannelLayout out = UsableLayout(enc->ch_layout);
  ost.Resampler.reset(
      MakeSwr(out, AV_SAMPLE_FMT_S16, enc->sample_rate, in, AV_SAMPLE_FMT_S16, ist.SampleRate));
  ml::av_channel_layout_uninit(&out);
  if (!ost.Resampler)
    throw FFMpegException(
        engine::Format("Can not resample %d channels @ %d Hz to %d channels @ %d Hz", ist.Channels,
                       ist.SampleRate, enc->ch_layout.nb_channels, enc->sample_rate));
  ost.ResamplerInChannels = ist.Channels;
  ost.ResamplerInRate = ist.SampleRate;
}

// Encodes count interleaved S16 samples per channel as one frame. The frame is kept on the output
// stream and reallocated only when count exceeds its capacity, which is at least the encoder's
// frame_size.
void TCustomFFmpeg::EncodeAudioSamples(TOutputStreamRec& ost, const uint8_t* samples, int count) {
  AVCodecContext* enc = ost.Codec;
  if (!ost.AudioFrame || ost.AudioFrameCapacity < count) {
    ost.AudioFrame.reset(ml::av_frame_alloc());
    if (!ost.AudioFrame) throw FFMpegException("Audio encoding failed");
    ost.AudioFrameCapacity = std::max(enc->frame_size, count);
    AVFrame* fresh = ost.AudioFrame.get();
    fresh->format = enc->sample_fmt;
    fresh->sample_rate = enc->sample_rate;
    ml::av_channel_layout_copy(&fresh->ch_layout, &enc->ch_layout);
    fresh->nb_samples = ost.AudioFrameCapacity;
    if (ml::av_frame_get_buffer(fresh, 0) < 0) throw FFMpegException("Audio encoding failed");
  }
  AVFrame* frame = ost.AudioFrame.get();
  // Capacity is set before make_writable, so a copy the library makes of a shared buffer has room
  // for the largest frame. The actual count is set after.
  frame->nb_samples = ost.AudioFrameCapacity;
  if (ml::av_frame_make_writable(frame) < 0) throw FFMpegException("Audio encoding failed");
  frame->nb_samples = count;
  // S16 encoders take the bytes directly. Other sample formats go through a format-only converter,
  // created once per output stream and reused.
  if (enc->sample_fmt == AV_SAMPLE_FMT_S16) {
    std::memcpy(frame->data[0], samples,
                static_cast<size_t>(count) * 2 * enc->ch_layout.nb_channels);
  } else {
    if (!ost.ToEncoderFormat) {
      AVChannelLayout layout = UsableLayout(enc->ch_layout);
      ost.ToEncoderFormat.reset(MakeSwr(layout, enc->sample_fmt, enc->sample_rate, layout,
                                        AV_SAMPLE_FMT_S16, enc->sample_rate));
      ml::av_channel_layout_uninit(&layout);
      if (!ost.ToEncoderFormat) throw FFMpegException("Audio encoding failed");
    }
    const uint8_t* in = samples;
    ml::swr_convert(ost.ToEncoderFormat.get(), frame->extended_data, count, &in, count);
  }
  // pts counts samples at the encoder rate; e.g. two 1024-sample frames get pts 0 and 1024.
  frame->pts = ost.SyncOpts;
  EncodeAndWrite(ost, frame);
  ost.SyncOpts += count;
}

// Puts `bytes` of silence in front of the chunk.
void TCustomFFmpeg::PrefixSilence(int bytes, const uint8_t*& buffer, int& size) {
  // Zeros first, then the chunk, in a member buffer. The caller's pointer then refers to that
  // buffer, so it stays valid only until the next call.
  SilenceBuffer.assign(static_cast<size_t>(bytes), 0);
  SilenceBuffer.insert(SilenceBuffer.end(), buffer, buffer + size);
  buffer = SilenceBuffer.data();
  size += bytes;
}

// Without -async the samples handed to the encoder are counted, so each
// frame's timestamp follows the one before it exactly: many inputs carry
// rounded timestamps (RealMedia's milliseconds), and following them chunk by
// chunk gives frames overlapping timestamps that muxers refuse. The clock
// takes the input's time at the first chunk and across a gap larger than the
// drift threshold: forward it moves on, backward the samples already covered
// are dropped. Muxers that keep no audio start time and no gaps
// (AVI, WAV, raw streams) get that stretch as silence instead, or the sound
// would move earlier; they also play the encoder's priming, so that the
// sound is heard that much later than its samples were given.
bool TCustomFFmpeg::FollowInputClock(TOutputStreamRec& ost, TInputStreamRec& ist, double syncTime,
                                     const uint8_t*& buffer, int& size) {
  AVCodecContext* enc = ost.Codec;
  const int encChannels = enc->ch_layout.nb_channels, encRate = enc->sample_rate;
  // The input time in encoder samples, minus what still waits in the FIFO, is where the next
  // encoded sample belongs. Example: 2.0 s at 48000 Hz with 2048 bytes of stereo queued gives
  // 96000 − 512 = 95488.
  const size_t fifoBytes = ml::av_fifo_can_read(ost.AudioFifo.get());
  const int64_t clock =
      std::max<int64_t>(0, std::llrint(syncTime * encRate)) -
      static_cast<int64_t>(fifoBytes / (2 * static_cast<size_t>(encChannels)));
  // Samples already encoded, plus the encoder priming that this muxer plays.
  const int64_t heard = ost.SyncOpts + engine::PlayedPriming(enc, ost.File->oformat);
  const int64_t gap = clock - heard;
  // With a threshold of 0.1 s at 48000 Hz, only gaps over 4800 samples are followed after the
  // first chunk.
  const bool follow = !ost.AudioStarted || std::abs(gap) > AudioDriftThreshold * encRate;
  ost.AudioStarted = true;
  if (follow && gap < 0) {
    // The input went back (a demuxer's first timestamps after a seek can lie
    // ahead): what the encoder already has is not played twice.
    const int64_t bytes = -gap * ist.SampleRate / encRate * 2 * ist.Channels;
    if (bytes >= size) return false;
    buffer += bytes;
    size -= static_cast<int>(bytes);
    return true;
  }
  // Gaps that are small or not followed leave the sample counter running on its own.
  if (!follow || gap <= 0) return true;
  if (engine::KeepsNoAudioGaps(ost.File->oformat)) {
    const int64_t samples = gap * ist.SampleRate / encRate;
    PrefixSilence(static_cast<int>(samples * 2 * ist.Channels), buffer, size);
  } else {
    // Jumping the counter forward leaves a timestamp gap, which these muxers keep.
    ost.SyncOpts = clock;
  }
  return true;
}

// Works out how far the output's sample position is from the sync stream's clock. With -async it
// then trims, pads or asks the resampler to compensate. It returns false when nothing of the chunk
// is left.
bool TCustomFFmpeg::SynchroniseAudio(TOutputStreamRec& ost, TInputStreamRec& ist,
                                     const uint8_t*& buffer, int& size) {
  AVCodecContext* enc = ost.Codec;
  const int encChannels = enc->ch_layout.nb_channels, encRate = enc->sample_rate;
  const double syncTime = static_cast<double>(ost.SyncStream->Pts - StartTime) / 1000000.0;
  const size_t fifoBytes = ml::av_fifo_can_read(ost.AudioFifo.get());
  if (!AudioSyncMethod) return FollowInputClock(ost, ist, syncTime, buffer, size);
  // A positive delta means the output lags the clock and needs silence; a negative one means it
  // leads and samples are dropped. Example: 1.0 s at 44100 Hz, SyncOpts 43000 and an empty FIFO
  // give 1100.
  const double delta = syncTime * encRate - static_cast<double>(ost.SyncOpts) -
                       static_cast<double>(fifoBytes) / (2.0 * encChannels);
  // Trimming and padding act on input bytes before resampling, so delta is rescaled to the input
  // rate.
  const double idelta = delta * ist.SampleRate / encRate;
  int byteDelta = static_cast<int>(idelta) * 2 * ist.Channels;
  // Differences of up to 50 encoder samples are left alone.
  if (std::fabs(delta) <= 50) return true;
  // A hard correction happens at the stream's start or beyond the drift threshold. Anything else
  // gets only gradual compensation.
  if (ist.IsStart || std::fabs(delta) > AudioDriftThreshold * encRate) {
    if (byteDelta < 0) {
      // No more than the chunk can be dropped. Since byteDelta is negative, the buffer advances by
      // its magnitude.
      byteDelta = std::max(byteDelta, -size);
      buffer -= byteDelta;
      size += byteDelta;
      if (Verbose > 2) LogF(1, "discarding %d audio samples", static_cast<int>(-delta));
      // A fully dropped chunk returns before IsStart is cleared, so the next chunk is still
      // corrected as a start.
      if (size <= 0) return false;
      ist.IsStart = 0;
    } else {
      // When the padding and the chunk fit under the cap, the correction is done. Otherwise
      // padding is limited to the cap minus the chunk, and IsStart stays set so the next chunk
      // pads again.
      if (byteDelta + size <= kMaxSilenceBytes)
        ist.IsStart = 0;
      else
        byteDelta = std::max(0, kMaxSilenceBytes - size);
      PrefixSilence(byteDelta, buffer, size);
      if (Verbose > 2) LogF(1, "adding %d audio samples of silence", static_cast<int>(delta));
    }
  } else if (AudioSyncMethod > 1) {
    // Compensation is clamped to ±AudioSyncMethod samples and spread by swr_set_compensation over
    // encRate samples. It takes effect only when a resampler exists.
    const int comp = std::clamp(static_cast<int>(delta), -AudioSyncMethod, AudioSyncMethod);
    if (Verbose > 2)
      LogF(1, "compensating audio timestamp drift:%f compensation:%d in:%d", delta, comp, encRate);
    if (ost.Resampler) ml::swr_set_compensation(ost.Resampler.get(), comp, encRate);
  }
  return true;
}

void TCustomFFmpeg::OutputAudioFrame(TTranscodeRun& run, TOutputStreamRec& ost,
                                     TInputStreamRec& ist, const uint8_t* data, int size) {
  (void)run;
  AVCodecContext* enc = ost.Codec;
  const int encChannels = enc->ch_layout.nb_channels;
  // A channel mismatch forces resampling, and the flag then stays set on the output stream.
  if (encChannels != ist.Channels) ost.AudioResample = 1;
  // The resampler must exist before synchronisation, which may set compensation on it.
  if (ost.AudioResample) EnsureResampler(ost, ist);
  if (!SynchroniseAudio(ost, ist, data, size)) return;

  const uint8_t* output = data;
  int outputSize = size;
  if (ost.AudioResample) {
    const int inSamples = size / (2 * ist.Channels);
    // The resampler's own estimate plus 16 samples of slack. The buffer only grows.
    const int room = ml::swr_get_out_samples(ost.Resampler.get(), inSamples) + 16;
    const size_t needed = static_cast<size_t>(room) * 2 * encChannels;
    if (ResampleBuffer.size() < needed) ResampleBuffer.resize(needed);
    uint8_t* out = ResampleBuffer.data();
    const int produced = ml::swr_convert(ost.Resampler.get(), &out, room, &data, inSamples);
    output = ResampleBuffer.data();
    outputSize = produced > 0 ? produced * 2 * encChannels : 0;
  }
  // Encoders with a fixed frame size are fed through the FIFO, so each frame is whole. Others take
  // each chunk as it comes.
  if (enc->frame_size > 1) {
    if (outputSize > 0 && ml::av_fifo_write(ost.AudioFifo.get(), output, outputSize) < 0)
      throw FFMpegException("av_fifo_init fail");
    EncodeWholeFrames(ost);
  } else if (outputSize > 0) {
    const int samples = outputSize / (2 * encChannels);
    EncodeAudioSamples(ost, output, samples);
  }
}

// Encodes every whole encoder frame waiting in the FIFO.
void TCustomFFmpeg::EncodeWholeFrames(TOutputStreamRec& ost) {
  AVCodecContext* enc = ost.Codec;
  // Bytes in one encoder frame; e.g. 1152 samples of stereo make 4608.
  const size_t wanted = static_cast<size_t>(enc->frame_size) * 2 * enc->ch_layout.nb_channels;
  if (FrameBuffer.size() < wanted) FrameBuffer.resize(wanted);
  // Any remainder smaller than a frame stays queued for the next chunk or the flush.
  while (ml::av_fifo_can_read(ost.AudioFifo.get()) >= wanted) {
    ml::av_fifo_read(ost.AudioFifo.get(), FrameBuffer.data(), wanted);
    EncodeAudioSamples(ost, FrameBuffer.data(), enc->frame_size);
  }
}

// At end of stream, drains the samples the resampler holds back and encodes the whole frames. The
// last partial frame is encoded only when the encoder accepts a small last frame.
void TCustomFFmpeg::FlushAudioFifo(TOutputStreamRec& ost) {
  AVCodecContext* enc = ost.Codec;
  const int frameBytes = 2 * enc->ch_layout.nb_channels;
  if (ost.Resampler) {
    const int room = ml::swr_get_out_samples(ost.Resampler.get(), 0) + 16;
    std::vector<uint8_t> tail(static_cast<size_t>(room) * frameBytes);
    uint8_t* out = tail.data();
    // Null input with a count of 0 makes swr_convert return its buffered tail.
    const int produced = ml::swr_convert(ost.Resampler.get(), &out, room, nullptr, 0);
    if (produced > 0) ml::av_fifo_write(ost.AudioFifo.get(), tail.data(), produced * frameBytes);
  }
  EncodeWholeFrames(ost);
  const size_t rest = ml::av_fifo_can_read(ost.AudioFifo.get());
  if (rest == 0) return;
  // rest is below one frame, so it fits FrameBuffer as sized by EncodeWholeFrames.
  ml::av_fifo_read(ost.AudioFifo.get(), FrameBuffer.data(), rest);
  if (enc->codec && (enc->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME)) {
    const int samples = static_cast<int>(rest / frameBytes);
    EncodeAudioSamples(ost, FrameBuffer.data(), samples);
  }
}
