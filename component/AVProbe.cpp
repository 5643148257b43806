/*
 * Opens a media file with the libraries' demuxer, probes its streams, and copies container facts,
 * tags and video stream facts into fixed-size structs. LoadFile first checks that the libraries
 * are bound. It then opens and probes the file, holding the shared codec-open lock around the
 * probe, and counts the streams of each kind. Unload, the destructor and a failed probe release
 * the context and set the counters back to -1, so the getters report "file not loaded" until a
 * LoadFile succeeds. The tag helpers copy bytes unchanged, cut to the field size, taking the first
 * key in their list that is present.
 */
#include "AVProbe.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "FFmpeg.h"
#include "OpenError.h"

namespace {

struct RequiredLibrary {
  medialib::Library library;
  const char* missing;
};

// The table order decides which message is returned when several libraries are missing.
constexpr RequiredLibrary kRequiredLibraries[] = {
    {medialib::Library::Codec, "LibAVCodec not loaded."},
    {medialib::Library::Container, "LibAVFormat not loaded."},
    {medialib::Library::Utility, "LibAVUtil not loaded."},
    {medialib::Library::Scaler, "LibSwScale not loaded."},
};

// Missing libraries throw instead of returning false, so LoadFile's caller gets an exception.
void CheckLibraries() {
  if (const char* missing = component::MissingLibraryText(medialib::LibraryBound))
    throw std::runtime_error(missing);
}

// Logs through the libraries' log, on the engine's level scale.
void ProbeLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ProbeLog(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ml::av_vlog(nullptr, medialib::ToLibraryLogLevel(level), format, args);
  va_end(args);
}

int32_t ToInt32(int64_t value) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  // Clamps instead of wrapping: a bit rate of 5000000000 becomes 2147483647.
  return static_cast<int32_t>(value > kMax ? kMax : value < kMin ? kMin : value);
}

// Copies at most size - 1 bytes and a terminating zero.
void CopyBytes(char* field, size_t size, const char* value) {
  // size must be at least 1. Language[4], for example, holds at most 3 bytes, such as "eng", plus
  // the zero.
  const size_t length = strnlen(value, size - 1);
  std::memcpy(field, value, length);
  field[length] = '\0';
}

const char* Tag(const AVDictionary* metadata, const char* key) {
  const AVDictionaryEntry* entry = ml::av_dict_get(metadata, key, nullptr, 0);
  return entry && entry->value ? entry->value : nullptr;
}

// The tag's bytes as they are, cut to the field and zero-terminated.
void CopyTag(char* field, size_t size, const AVDictionary* metadata,
             std::initializer_list<const char*> keys) {
  // The field is zeroed first, so when none of the keys is present it stays an empty string.
  std::memset(field, 0, size);
  for (const char* key : keys) {
    if (const char* value = Tag(metadata, key)) {
      CopyBytes(field, size, value);
      return;
    }
  }
}

// The leading number of a tag such as "2007-05-03" or "3/12"; 0 without one.
int32_t NumberTag(const AVDictionary* metadata, std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (const char* value = Tag(metadata, key)) return ToInt32(std::strtoll(value, nullptr, 10));
  return 0;
}

int64_t CreationTime(const AVDictionary* metadata) {
  const char* value = Tag(metadata, "creation_time");
  int64_t micros = 0;
  // The timestamp is parsed as a date, not a duration. An unparsable value gives 0, and integer
  // division turns microseconds into whole seconds.
  if (!value || ml::av_parse_time(&micros, value, 0) < 0) return 0;
  return micros / 1000000;
}

void FillTags(TFormatInfo& info, const AVDictionary* metadata) {
  CopyTag(info.Title, sizeof info.Title, metadata, {"title"});
  CopyTag(info.Author, sizeof info.Author, metadata, {"author", "artist"});
  CopyTag(info.Copyright, sizeof info.Copyright, metadata, {"copyright"});
  CopyTag(info.Comment, sizeof info.Comment, metadata, {"comment"});
  CopyTag(info.Album, sizeof info.Album, metadata, {"album"});
  CopyTag(info.Genre, sizeof info.Genre, metadata, {"genre"});
  info.Year = NumberTag(metadata, {"date", "year"});
  info.Track = NumberTag(metadata, {"track"});
}

int64_t ToMicros(int64_t value, AVRational timeBase) {
  // For example, 90000 in a 1/90000 time base becomes 1000000 microseconds.
  return ml::av_rescale_q(value, timeBase, AVRational{1, 1000000});
}

void FillVideoStream(TVideoStreamInfo& info, const AVStream* st) {
  const AVCodecParameters* par = st->codecpar;
  if (const char* language = Tag(st->metadata, "language"))
    CopyBytes(info.Language, sizeof info.Language, language);
  CopyBytes(info.CodecName, sizeof info.CodecName, ml::avcodec_get_name(par->codec_id));
  info.StartTime = st->start_time;
  // The raw value is stored even when unknown. The microsecond field is converted only for a known
  // value, and otherwise keeps its -1.
  if (st->start_time != AV_NOPTS_VALUE) info.StartTimeUs = ToMicros(st->start_time, st->time_base);
  info.Duration = st->duration;
  if (st->duration != AV_NOPTS_VALUE) info.DurationUs = ToMicros(st->duration, st->time_base);
  info.BitRate = ToInt32(par->bit_rate);
  info.Height = par->height;
  info.Width = par->width;
  // Example: 720 wide, SAR 64/45, 576 high gives 720 × 1.4222 / 576 ≈ 1.778.
  const AVRational sar = par->sample_aspect_ratio;
  // A zero divisor gives an infinity or not-a-number, never a fault.
  info.DisplayAspect = static_cast<float>(static_cast<double>(par->width) *
                                          (static_cast<double>(sar.num) / sar.den) /
                                          static_cast<double>(par->height));
  info.PixelFormat = par->format;
  info.FrameRateNum = st->r_frame_rate.num;
  info.FrameRateDen = st->r_frame_rate.den;
}

}  // namespace

// Checks the libraries in table order and stops at the first one that is missing.
const char* component::MissingLibraryText(bool (*bound)(medialib::Library)) {
  for (const RequiredLibrary& required : kRequiredLibraries)
    if (!bound(required.library)) return required.missing;
  return nullptr;
}

TAVProbe::~TAVProbe() {
  Unload();
}

bool TAVProbe::LoadFile(const std::string& fileName, const std::string& formatName) {
  CheckLibraries();
  // The previous file is closed first, so a failed load leaves nothing loaded.
  Unload();
  const AVInputFormat* forced = nullptr;
  if (!formatName.empty()) {
    forced = ml::av_find_input_format(formatName.c_str());
    if (!forced) {
      lastError_ = "Unknown input format: " + formatName;
      return false;
    }
  }
  AVFormatContext* context = ml::avformat_alloc_context();
  // A failed allocation is reported like a failed open, as ENOMEM.
  const int opened = context ? ml::avformat_open_input(&context, fileName.c_str(), forced, nullptr)
                             : AVERROR(ENOMEM);
  if (opened < 0) {  // the library has freed the context
    lastError_ = engine::OpenErrorText(fileName, opened);
    return false;
  }
  // The probe owns the context only after a successful open; on failure the library has already
  // freed it.
  context_.reset(context);
  int probed;
  {
    // The probe is serialized with the other code that takes CodecOpenLock, including the border
    // detector's decoder open.
    std::lock_guard<std::mutex> guard(CodecOpenLock());
    probed = ml::avformat_find_stream_info(context, nullptr);
  }
  if (probed < 0) {
    lastError_ = fileName + ": could not find codec parameters";
    // Releases the context and sets the counters back to -1.
    Unload();
    return false;
  }
  CountStreams();
  // Records the forced format name; it stays empty when the format was detected.
  formatName_ = formatName;
  return true;
}

void TAVProbe::Unload() {
  formatName_.clear();
  context_.reset();
  ResetCounters();
}

void TAVProbe::ResetCounters() {
  // A count of -1 means nothing is loaded, as distinct from a file with 0 streams.
  streamCount_ = programCount_ = -1;
  audioStreamCount_ = videoStreamCount_ = subtitleStreamCount_ = -1;
  firstAudioStream_ = firstVideoStream_ = firstSubtitleStream_ = -1;
}

void TAVProbe::CountStreams() {
  streamCount_ = static_cast<int32_t>(context_->nb_streams);
  programCount_ = static_cast<int32_t>(context_->nb_programs);
  audioStreamCount_ = videoStreamCount_ = subtitleStreamCount_ = 0;
  struct Kind {
    AVMediaType type;
    int32_t* count;
    int32_t* first;
  };
  const Kind kinds[] = {{AVMEDIA_TYPE_VIDEO, &videoStreamCount_, &firstVideoStream_},
                        {AVMEDIA_TYPE_AUDIO, &audioStreamCount_, &firstAudioStream_},
                        {AVMEDIA_TYPE_SUBTITLE, &subtitleStreamCount_, &firstSubtitleStream_}};
  // For streams video, audio, audio this gives a video count of 1 with first stream 0, and an
  // audio count of 2 with first stream 1. The post-increment sets `first` only on the first match.
  for (int32_t i = 0; i < streamCount_; ++i) {
    const AVMediaType type = context_->streams[i]->codecpar->codec_type;
    for (const Kind& kind : kinds) {
      if (kind.type != type) continue;
      if ((*kind.count)++ == 0) *kind.first = i;
    }
  }
}

void TAVProbe::GetFormatInfo(TFormatInfo& info) const {
  // Tag fields are zeroed so they read as empty strings. When nothing is loaded, the numeric
  // fields are set to -1 as markers.
  std::memset(&info, 0, sizeof info);
  if (!context_) {
    info.StartTime = info.Duration = info.Timestamp = -1;
    info.BitRate = info.Year = info.Track = -1;
    ProbeLog(1, "file not loaded.\n");
    return;
  }
  info.StartTime = context_->start_time;
  info.Duration = context_->duration;
  info.BitRate = ToInt32(context_->bit_rate);
  info.Timestamp = CreationTime(context_->metadata);
  FillTags(info, context_->metadata);
}

void TAVProbe::GetVideoStreamInfo(TVideoStreamInfo& info) const {
  GetVideoStreamInfo(-1, info);
}

// A negative index selects the first video stream. A larger index is checked against the stream
// count, and a non-video stream is refused. In each refused case the struct's -1 defaults are left
// in place.
void TAVProbe::GetVideoStreamInfo(int streamIndex, TVideoStreamInfo& info) const {
  info = TVideoStreamInfo{};
  if (!context_) {
    ProbeLog(1, "file not loaded.\n");
    return;
  }
  if (streamIndex < 0) {
    streamIndex = firstVideoStream_;
    if (streamIndex < 0) {
      ProbeLog(0, "no video stream.\n");
      return;
    }
  } else if (streamIndex >= streamCount_) {
    ProbeLog(0, "stream index #%d is invalid.\n", streamIndex);
    return;
  }
  const AVStream* st = context_->streams[streamIndex];
  if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
    ProbeLog(0, "stream #%d is not video stream.\n", streamIndex);
    return;
  }
  FillVideoStream(info, st);
}
