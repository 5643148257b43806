// Opening an input file: probing its streams, applying the pending input
// options and carrying the input's properties back into the option state.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "CodecLookup.h"
#include "FFmpeg.h"
#include "Format.h"
#include "OpenError.h"

namespace {

// Returns the last extension with its dot, in lower case, or empty when there is no dot or the
// last dot sits in a folder name: "dir.v1/clip.RMVB" gives ".rmvb", and "dir.v1/clip" gives "".
std::string LowerExtension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = name.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// The open options the old format-parameters record carried; demuxers that
// know them (raw and capture formats) use them, the rest leave them alone.
engine::Dictionary OpenParameters(const TCustomFFmpeg& e) {
  // Starts from a copy of PrivateOptions, so the per-file private options and the keys below reach
  // avformat_open_input in one dictionary.
  engine::Dictionary d = e.PrivateOptions;
  if (e.FrameRate.num > 0 && e.FrameRate.den > 0)
    d.Set("framerate", engine::Format("%d/%d", e.FrameRate.num, e.FrameRate.den).c_str());
  d.Set("sample_rate", std::to_string(e.AudioSampleRate).c_str());
  d.Set("channels", std::to_string(e.AudioChannels).c_str());
  // The size asked of the demuxer includes the padding: 320x240 with 8 pixels of padding on the
  // left and 8 on the right gives "336x240".
  const int width = e.FrameWidth + e.FramePadLeft + e.FramePadRight;
  const int height = e.FrameHeight + e.FramePadTop + e.FramePadBottom;
  if (width > 0 && height > 0) d.Set("video_size", engine::Format("%dx%d", width, height).c_str());
  // A negative FramePixFmt means no pixel format was asked for, and a format with no name adds no
  // key.
  if (e.FramePixFmt >= 0) {
    const char* name = ml::av_get_pix_fmt_name(static_cast<AVPixelFormat>(e.FramePixFmt));
    if (name) d.Set("pixel_format", name);
  }
  if (e.VideoChannel) d.Set("channel", std::to_string(e.VideoChannel).c_str());
  if (!e.VideoStandard.empty()) d.Set("standard", e.VideoStandard.c_str());
  if (e.LoopInput) d.Set("loop", "1");
  return d;
}

}  // namespace

// Resets the options that apply to one input only, so the next file starts from defaults.
// OpenInputFile calls it on every way out, the exception path included. It also clears
// FileOFormat, because ForceFormat sets the input and output formats together.
void TCustomFFmpeg::ConsumeInputOptions() {
  VideoCodecName.clear();
  AudioCodecName.clear();
  SubtitleCodecName.clear();
  FileIFormat = nullptr;
  FileOFormat = nullptr;
  VideoChannel = 0;
  RateEmu = 0;
}

// Each of the three lookups must succeed. The first failure stops the chain with its message left
// in LastError, and ic is then left as it was. PgmyuvCompatibility, set by ResolveFormatName for
// "pgmyuv", overrides whatever video decoder was named.
bool TCustomFFmpeg::ResolveForcedDecoders(AVFormatContext* ic) {
  AVCodecID video = AV_CODEC_ID_NONE, audio = AV_CODEC_ID_NONE, subtitle = AV_CODEC_ID_NONE;
  if (!engine::LookupCodec(VideoCodecName, AVMEDIA_TYPE_VIDEO, false, video, LastError) ||
      !engine::LookupCodec(AudioCodecName, AVMEDIA_TYPE_AUDIO, false, audio, LastError) ||
      !engine::LookupCodec(SubtitleCodecName, AVMEDIA_TYPE_SUBTITLE, false, subtitle, LastError))
    return false;
  if (PgmyuvCompatibility) video = AV_CODEC_ID_PGMYUV;
  ic->video_codec_id = video;
  ic->audio_codec_id = audio;
  ic->subtitle_codec_id = subtitle;
  return true;
}

// Builds one decoder context per stream and appends it, with the stream's rate-emulation flag, to
// the slot. The two vectors therefore line up with stream indexes only when this is called for 0,
// 1, 2... in order. The input properties written back into the option fields come from the last
// video or audio stream seen.
void TCustomFFmpeg::ApplyInputStream(TInputFileSlot& slot, unsigned index,
                                     const std::string& fileName) {
  AVFormatContext* ic = slot.Context.get();
  AVStream* st = ic->streams[index];
  const AVCodec* decoder = ml::avcodec_find_decoder(st->codecpar->codec_id);
  engine::CodecContextPtr codec(ml::avcodec_alloc_context3(decoder));
  if (!codec) throw FFMpegException("av_mallocz fail");
  ml::avcodec_parameters_to_context(codec.get(), st->codecpar);
  codec->pkt_timebase = st->time_base;
  codec->thread_count = ThreadCount;
  uint8_t rateEmu = 0;
  switch (st->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO: {
      // Slot 0 of CodecOptionContexts holds the video options and slot 1 the audio options, the
      // same indexes Bitrate writes to.
      CopyRememberedOptions(codec.get(), CodecOptionContexts[0].get(),
                            AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_DECODING_PARAM);
      FrameHeight = codec->height;
      FrameWidth = codec->width;
      // Sample aspect times width/height: SAR 1:1 at 720x576 gives 1.25. An unknown SAR of 0/1
      // gives 0, and a height of 0 gives NaN; both fall back to "width:height".
      FrameAspectRatio = static_cast<float>(av_q2d(codec->sample_aspect_ratio) * codec->width /
                                            codec->height);
      if (FrameAspectRatio == 0 || std::isnan(FrameAspectRatio))
        SetAspectRatio(engine::Format("%d:%d", codec->width, codec->height));
      // Matches any extension that begins with ".rmvb", and only when the demuxer found no pixel
      // format.
      if (codec->pix_fmt == AV_PIX_FMT_NONE && LowerExtension(fileName).rfind(".rmvb", 0) == 0)
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
      FramePixFmt = codec->pix_fmt;
      FrameRate = st->r_frame_rate;
      // Only a valid frame rate sets the time base: 25/1 gives 1/25.
      if (st->r_frame_rate.num > 0 && st->r_frame_rate.den > 0)
        codec->time_base = av_inv_q(st->r_frame_rate);
      rateEmu = RateEmu ? 1 : 0;
      // VideoDisable wins over VideoDiscard; a non-zero VideoDiscard is used as the discard level
      // as it stands.
      if (VideoDisable)
        st->discard = AVDISCARD_ALL;
      else if (VideoDiscard)
        st->discard = static_cast<AVDiscard>(VideoDiscard);
      break;
    }
    case AVMEDIA_TYPE_AUDIO:
      CopyRememberedOptions(codec.get(), CodecOptionContexts[1].get(),
                            AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_DECODING_PARAM);
      AudioChannels = codec->ch_layout.nb_channels;
      AudioSampleRate = codec->sample_rate;
      // For example, 44100 Hz gives a time base of 1/44100.
      if (codec->sample_rate > 0) codec->time_base = AVRational{1, codec->sample_rate};
      if (AudioDisable) st->discard = AVDISCARD_ALL;
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      if (SubtitleDisable) st->discard = AVDISCARD_ALL;
      break;
    case AVMEDIA_TYPE_UNKNOWN:
    case AVMEDIA_TYPE_DATA:
    case AVMEDIA_TYPE_ATTACHMENT:
      break;
    // Other media types throw; the exception reaches OpenInputFile's catch, which consumes the
    // options and rethrows.
    default:
      throw FFMpegException("invalid codec_type");
  }
  slot.Codecs.push_back(std::move(codec));
  slot.RateEmu.push_back(rateEmu);
}

bool TCustomFFmpeg::OpenInputFile(const std::string& fileName) {
  if (NbInputFiles >= MAX_FILES) {
    LastError = engine::Format("%s: Error while opening file", fileName.c_str());
    ConsumeInputOptions();
    return false;
  }
  // The slot is filled locally and moved into InputFiles only after every stream is applied, so an
  // early return leaves NbInputFiles unchanged.
  TInputFileSlot slot;
  AVFormatContext* ic = ml::avformat_alloc_context();
  if (!ic) {
    LastError = engine::OpenErrorText(fileName, AVERROR(ENOMEM));
    ConsumeInputOptions();
    return false;
  }
  // Holds the context until it is handed to avformat_open_input.
  engine::FormatContextPtr pending(ic);
  if (!ResolveForcedDecoders(ic)) {
    ConsumeInputOptions();
    return false;
  }
  CopyRememberedOptions(ic, FormatOptionContext.get(), AV_OPT_FLAG_DECODING_PARAM);
  engine::Dictionary parameters = OpenParameters(*this);
  // Ownership passes to the call before it runs, because on failure the library frees the context
  // itself, and keeping it here would free it twice.
  ic = pending.release();
  const int opened = ml::avformat_open_input(&ic, fileName.c_str(), FileIFormat,
                                             parameters.Address());
  if (opened < 0) {  // the library has freed the context
    LastError = engine::OpenErrorText(fileName, opened);
    ConsumeInputOptions();
    return false;
  }
  slot.Context.reset(ic);
  slot.DecoderOptions = PrivateOptions;
  try {
    // A non-zero program id discards every other program of the file.
    if (OptProgramId)
      for (unsigned i = 0; i < ic->nb_programs; ++i)
        if (ic->programs[i]->id != OptProgramId) ic->programs[i]->discard = AVDISCARD_ALL;
    int probed;
    {
      std::lock_guard<std::mutex> lock(CodecOpenLock());
      probed = ml::avformat_find_stream_info(ic, nullptr);
    }
    // The probe failure is fatal only with a verbosity of 0 or more. Returning drops the local
    // slot and, with it, the opened context.
    if (probed < 0 && Verbose >= 0) {
      LastError = engine::Format("%s: could not find codec parameters", fileName.c_str());
      ConsumeInputOptions();
      return false;
    }
    // Target time in microseconds: a start time of 5,000,000 and a file start of 1,400,000 seek to
    // 6,400,000. When StartTime is 0 no seek happens, yet timestamp still holds the file's start
    // for the offset below.
    int64_t timestamp = StartTime;
    if (ic->start_time != AV_NOPTS_VALUE) timestamp += ic->start_time;
    if (StartTime != 0) {
      // A seek that fails (a file without an index whose timestamps cannot
      // be searched) may leave the reader anywhere, even at the end: read
      // from the start instead, and the offset below still drops what lies
      // before the asked time.
      if (ml::av_seek_frame(ic, -1, timestamp, AVSEEK_FLAG_BACKWARD) < 0) {
        LogF(0, "%s: could not seek to position %0.3f", fileName.c_str(),
             static_cast<double>(timestamp) / 1000000.0);
        ml::av_seek_frame(ic, -1, 0, AVSEEK_FLAG_BYTE);
      }
      // Cleared so that only this input is seeked; timestamp keeps the value for the offset.
      StartTime = 0;
    }
    for (unsigned i = 0; i < ic->nb_streams; ++i) ApplyInputStream(slot, i, fileName);
    if (ic->duration != AV_NOPTS_VALUE) {
      // Microseconds to milliseconds, clamped to INT32_MAX; TotalDurationMs keeps the longest
      // input seen.
      const int64_t ms = ic->duration / 1000;
      const int32_t clamped = static_cast<int32_t>(std::min<int64_t>(ms, INT32_MAX));
      if (TotalDurationMs < clamped) TotalDurationMs = clamped;
    }
    const int index = NbInputFiles;
    // Without CopyTs the asked start maps to InputTsOffset: an offset of 0 and a timestamp of
    // 6,400,000 store -6,400,000.
    InputFilesTsOffset[index] = CopyTs ? InputTsOffset : InputTsOffset - timestamp;
    InputFiles[index] = std::move(slot);
    if (Verbose >= 0) ml::av_dump_format(ic, index, fileName.c_str(), 0);
    // Incremented last, so index was the free slot and a throw above leaves the count as it was.
    ++NbInputFiles;
  } catch (...) {
    ConsumeInputOptions();
    throw;
  }
  ConsumeInputOptions();
  return true;
}
