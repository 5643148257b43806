// Emitting a decoded picture to one output stream: frame-rate
// synchronisation, crop, scale, pad, encode.
#include <algorithm>
#include <cmath>

#include "FFmpeg.h"
#include "MuxerTraits.h"
#include "Picture.h"
#include "TranscodeTypes.h"

namespace {

bool AllocFrame(engine::FramePtr& frame, AVPixelFormat format, int width, int height) {
  frame.reset(ml::av_frame_alloc());
  if (!frame) return false;
  frame->format = format;
  frame->width = width;
  frame->height = height;
  return ml::av_frame_get_buffer(frame.get(), 0) >= 0;
}

}  // namespace

// How late (in frames, negative) a picture may come and still take the next
// frame. With fewer frames than pictures (-r below the source's rate) a
// picture is on screen for less than a frame: it takes the frame only when
// its middle is not before the frame's start, so that of the pictures within
// one frame the one nearest it is shown rather than the first (which would
// put every picture up to a frame late). Otherwise 1.1 frames.
double TCustomFFmpeg::LateLimit(const TOutputStreamRec& ost, double tb) const {
  const AVRational duration = ost.SyncStream->FrameDuration;
  const double shown = duration.num > 0 && duration.den > 0 ? av_q2d(duration) / tb : 0;
  return shown > 0 && shown < 1 ? -shown / 2 : -1.1;
}

// How many times the picture goes out. A video stream's clock (SyncOpts: the
// time of its next frame, in the encoder's time base) moves in two places
// only: here, where a picture that keeps its own time (-vsync 0 or 2, or no
// synchronisation) takes it, and in EmitFrames, one tick per frame written.
// With synchronisation a picture goes to the frame nearest its time, the
// frames before it repeating the previous picture (OutputVideoFrame), or is
// dropped when it comes too late (LateLimit). Without, a picture whose
// time would repeat or go back to a used one is dropped: encoders refuse a
// repeated timestamp, and moving it on would move every later picture with
// it. No frame goes out at or past -t.
int TCustomFFmpeg::FramesToEmit(TOutputStreamRec& ost) {
  const double tb = av_q2d(ost.Codec->time_base);
  const double syncTime = static_cast<double>(ost.SyncStream->Pts - StartTime) / 1000000.0;
  const bool synchronised = VideoSyncMethod == 1 || (VideoSyncMethod < 0 && tb > 0.001);
  int nb = 1;
  if (synchronised) {
    const double vdelta = syncTime / tb - static_cast<double>(ost.SyncOpts);
    if (vdelta < LateLimit(ost, tb))
      nb = 0;
    else if (vdelta > 0.5)
      nb = static_cast<int>(std::lrint(vdelta)) + 1;
  } else {
    const int64_t inputTime = std::llrint(syncTime / tb);
    if (inputTime < ost.SyncOpts)
      nb = 0;
    else
      ost.SyncOpts = inputTime;
  }
  if (nb == 0) {
    ++NbFramesDrop;
    if (Verbose > 2) Log(1, "*** drop!");
  } else if (nb > 1) {
    NbFramesDup += nb;
    if (Verbose > 2) LogF(1, "*** %d dup!", nb - 1);
  }
  if (RecordingTime != INT64_MAX) {
    const double end = static_cast<double>(RecordingTime) / 1000000.0 / tb;
    const int64_t left = static_cast<int64_t>(std::ceil(end - 1e-6)) - ost.SyncOpts;
    nb = static_cast<int>(std::clamp<int64_t>(left, 0, nb));
  }
  return std::min(nb, MaxFrames[0] - ost.FrameNumber);
}

// Scales the cropped picture into the output's inner area; builds (or
// rebuilds, when the decoder's pictures changed shape) the scaler as needed.
bool TCustomFFmpeg::ScalePicture(TOutputStreamRec& ost, const engine::PictureRef& formatted,
                                 AVPixelFormat format, int width, int height,
                                 const engine::PictureRef& destination) {
  AVCodecContext* enc = ost.Codec;
  const int outWidth = enc->width - ost.PadLeftBand - ost.PadRightBand;
  const int outHeight = enc->height - ost.PadTopBand - ost.PadBottomBand;
  if (!ost.ScaleContext || width != ost.ScaleSourceWidth || height != ost.ScaleSourceHeight ||
      format != ost.ScaleSourceFormat) {
    ost.ScaleContext.reset(ml::sws_getCachedContext(ost.ScaleContext.release(), width, height,
                                                    format, outWidth, outHeight, enc->pix_fmt,
                                                    SwsFlags, nullptr, nullptr, nullptr));
    if (!ost.ScaleContext) {
      Log(0, "Cannot get resampling context");
      return false;
    }
    ost.ScaleSourceWidth = width;
    ost.ScaleSourceHeight = height;
    ost.ScaleSourceFormat = format;
    ost.ResampleHeight = height;
  }
  ml::sws_scale(ost.ScaleContext.get(), formatted.data, formatted.linesize, 0, ost.ResampleHeight,
                destination.data, destination.linesize);
  return true;
}

// The frame handed to the encoder. Cropped, scaled or padded pictures are
// built in the output's own picture (made writable first: the encoder may
// still hold the previous one); a picture that passes unchanged is sent as a
// reference to the decoder's frame, without a copy, unless pre-processing
// moved it into the engine's work buffer.
AVFrame* TCustomFFmpeg::PictureToEncode(TOutputStreamRec& ost, AVFrame* picture) {
  AVCodecContext* enc = ost.Codec;
  const AVPixelFormat inFormat = static_cast<AVPixelFormat>(picture->format);
  engine::PictureRef formatted = engine::RefOf(picture);
  if (ost.VideoCrop &&
      !engine::CropPicture(formatted, inFormat, ost.CropTopBand, ost.CropLeftBand, formatted)) {
    Log(0, "error cropping picture");
    return nullptr;
  }
  const int croppedWidth = picture->width - ost.CropLeftBand - ost.CropRightBand;
  const int croppedHeight = picture->height - ost.CropTopBand - ost.CropBottomBand;
  const int innerWidth = enc->width - ost.PadLeftBand - ost.PadRightBand;
  const int innerHeight = enc->height - ost.PadTopBand - ost.PadBottomBand;
  // The decoder may deliver pictures of another shape than it announced.
  const bool resample = ost.VideoResample || croppedWidth != innerWidth ||
                        croppedHeight != innerHeight || inFormat != enc->pix_fmt;
  const bool inWorkBuffer = !HookWorkBuffer.empty() && picture->data[0] >= HookWorkBuffer.data() &&
                            picture->data[0] < HookWorkBuffer.data() + HookWorkBuffer.size();
  if (!resample && !ost.VideoPad && !ost.VideoCrop && !inWorkBuffer && picture->buf[0]) {
    if (!ost.EncodeFrame) ost.EncodeFrame.reset(ml::av_frame_alloc());
    ml::av_frame_unref(ost.EncodeFrame.get());
    if (!ost.EncodeFrame || ml::av_frame_ref(ost.EncodeFrame.get(), picture) < 0)
      throw FFMpegException("Video encoding failed");
    return ost.EncodeFrame.get();
  }
  if (!ost.TempPicture && !AllocFrame(ost.TempPicture, enc->pix_fmt, enc->width, enc->height))
    throw FFMpegException("Video encoding failed");
  AVFrame* target = ost.TempPicture.get();
  if (ml::av_frame_make_writable(target) < 0) throw FFMpegException("Video encoding failed");
  const engine::PictureRef final = engine::RefOf(target);
  if (resample) {
    engine::PictureRef destination = final;
    if (ost.VideoPad && !engine::CropPicture(final, enc->pix_fmt, ost.PadTopBand, ost.PadLeftBand,
                                             destination)) {
      Log(0, "error padding picture");
      return nullptr;
    }
    if (!ScalePicture(ost, formatted, inFormat, croppedWidth, croppedHeight, destination))
      return nullptr;
  }
  if (ost.VideoPad) {
    if (!engine::PadPicture(final, enc->width, enc->height, enc->pix_fmt, ost.PadTopBand,
                            ost.PadBottomBand, ost.PadLeftBand, ost.PadRightBand, PadColor,
                            resample ? nullptr : &formatted)) {
      Log(0, "error padding picture");
      return nullptr;
    }
  } else if (!resample) {
    engine::CopyPicture(final, formatted, enc->pix_fmt, enc->width, enc->height);
  }
  return target;
}

// Sends the frame `count` times, each at the stream's next frame time.
void TCustomFFmpeg::EmitFrames(TOutputStreamRec& ost, AVFrame* out, int count, int& frameSize) {
  for (int i = 0; i < count; ++i) {
    PausePoint();
    if (StopRequested) return;
    out->pts = ost.SyncOpts;
    const int bytes = EncodeAndWrite(ost, out);
    if (bytes > 0) frameSize = bytes;
    ++ost.SyncOpts;
    ++ost.FrameNumber;
  }
}

// A gap before the picture (it comes more than a frame after the last one) is
// filled with the picture shown until now, so that the new one appears at its
// own time; only the first picture of a stream fills the gap before itself.
void TCustomFFmpeg::OutputVideoFrame(TTranscodeRun& run, TOutputStreamRec& ost,
                                     TInputStreamRec& ist, AVFrame* picture, int& frameSize) {
  (void)run;
  frameSize = 0;
  const int nb = FramesToEmit(ost);
  if (nb <= 0) return;
  int fresh = nb;
  if (nb > 1 && ost.LastFrame) {
    EmitFrames(ost, ost.LastFrame.get(), nb - 1, frameSize);
    fresh = 1;
  }
  if (ost.LastFrame) ml::av_frame_unref(ost.LastFrame.get());
  AVFrame* out = PictureToEncode(ost, picture);
  if (!out) return;
  const bool interlacedCoding = CodecOptionContexts[0] &&
                                (CodecOptionContexts[0]->flags &
                                 (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME));
  out->interlaced_frame = picture->interlaced_frame;
  if (interlacedCoding)
    out->top_field_first = TopFieldFirst == -1 ? picture->top_field_first : TopFieldFirst;
  out->quality = SameQuality ? ist.Quality : static_cast<int>(std::lrint(ost.Slot->Quality));
  out->pict_type = MeThreshold == 0 ? AV_PICTURE_TYPE_NONE : picture->pict_type;
  EmitFrames(ost, out, fresh, frameSize);
  if (!ost.LastFrame) ost.LastFrame.reset(ml::av_frame_alloc());
  if (!ost.LastFrame || ml::av_frame_ref(ost.LastFrame.get(), out) < 0)
    throw FFMpegException("Video encoding failed");
  if (out == ost.EncodeFrame.get()) ml::av_frame_unref(out);
}

// Where the muxer writes the sound inside the picture frames, sound after the
// last picture would be lost: the last picture stays on screen until the
// sound of its file ends (within -t and the frame limit; not with -shortest).
void TCustomFFmpeg::HoldLastPictureForSound(TTranscodeRun& run, TOutputStreamRec& video) {
  if (OptShortest || !video.LastFrame || !engine::SoundRidesOnPictures(video.File->oformat))
    return;
  double soundEnd = 0;
  for (const auto& ost : run.OutputStreams) {
    if (ost->File != video.File || !ost->EncodingNeeded ||
        ost->Codec->codec_type != AVMEDIA_TYPE_AUDIO || ost->Codec->sample_rate <= 0)
      continue;
    const int channels = std::max(1, ost->Codec->ch_layout.nb_channels);
    const size_t waiting = ost->AudioFifo ? ml::av_fifo_can_read(ost->AudioFifo.get()) : 0;
    const double samples = static_cast<double>(ost->SyncOpts) +
                           static_cast<double>(waiting) / (2.0 * channels);
    soundEnd = std::max(soundEnd, samples / ost->Codec->sample_rate);
  }
  if (RecordingTime != INT64_MAX)
    soundEnd = std::min(soundEnd, static_cast<double>(RecordingTime) / 1000000.0);
  const double tb = av_q2d(video.Codec->time_base);
  const int64_t missing = static_cast<int64_t>(std::ceil(soundEnd / tb - 1e-6)) - video.SyncOpts;
  const int64_t frames = std::min<int64_t>(missing, MaxFrames[0] - video.FrameNumber);
  if (frames <= 0) return;
  int frameSize = 0;
  EmitFrames(video, video.LastFrame.get(), static_cast<int>(frames), frameSize);
}
