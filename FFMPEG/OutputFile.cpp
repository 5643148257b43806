// Creating an output file: its format, its streams, its metadata, and the
// file itself.
#include <ctime>

#include "FFmpeg.h"
#include "Format.h"
#include "OpenError.h"
#include "OutputSafety.h"
#include "PartFile.h"
#include "TagKeys.h"

namespace {

// Empty values add no tag; longer ones are cut to `limit` bytes, such as 511 for text and 31 for
// numbers.
void SetTag(AVFormatContext* oc, const char* key, const std::string& value, size_t limit) {
  if (value.empty()) return;
  ml::av_dict_set(&oc->metadata, key, value.substr(0, limit).c_str(), 0);
}

// Seconds since the epoch as UTC with a zero fraction: 0 gives "1970-01-01T00:00:00.000000Z".
std::string CreationTime(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
  return buffer;
}

}  // namespace

// Scans every stream of every opened input; a media type outside the listed ones throws, which
// CreateOutputStreams wraps.
void TCustomFFmpeg::CheckInputKinds(bool& hasVideo, bool& hasAudio, bool& hasSubtitle) {
  hasVideo = hasAudio = hasSubtitle = false;
  for (int i = 0; i < NbInputFiles; ++i) {
    AVFormatContext* ic = InputFiles[i].Context.get();
    for (unsigned s = 0; s < ic->nb_streams; ++s) {
      switch (ic->streams[s]->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
          hasVideo = true;
          break;
        case AVMEDIA_TYPE_AUDIO:
          hasAudio = true;
          break;
        case AVMEDIA_TYPE_SUBTITLE:
          hasSubtitle = true;
          break;
        case AVMEDIA_TYPE_UNKNOWN:
        case AVMEDIA_TYPE_DATA:
        case AVMEDIA_TYPE_ATTACHMENT:
          break;
        default:
          throw FFMpegException("invalid codec_type of input file");
      }
    }
  }
}

void TCustomFFmpeg::CreateOutputStreams(TOutputFileSlot& file) {
  const AVOutputFormat* of = file.Context->oformat;
  // A kind is wanted when it is stream-copied, when the muxer has a default codec for it, or when
  // a codec name was forced.
  bool video = VideoStreamCopy || of->video_codec != AV_CODEC_ID_NONE || !VideoCodecName.empty();
  bool audio = AudioStreamCopy || of->audio_codec != AV_CODEC_ID_NONE || !AudioCodecName.empty();
  bool subtitle =
      SubtitleStreamCopy || of->subtitle_codec != AV_CODEC_ID_NONE || !SubtitleCodecName.empty();
  // With inputs, a wanted kind also needs an input stream of that kind; with no inputs, the tests
  // above alone decide.
  if (NbInputFiles > 0) {
    bool hasVideo, hasAudio, hasSubtitle;
    try {
      CheckInputKinds(hasVideo, hasAudio, hasSubtitle);
    } catch (const std::exception& e) {
      throw FFMpegException(engine::Format("check_audio_video_sub_inputs fail: %s", e.what()));
    }
    video = video && hasVideo;
    audio = audio && hasAudio;
    subtitle = subtitle && hasSubtitle;
  }
  if (SubtitleDisable) subtitle = false;
  AVFormatContext* oc = file.Context.get();
  // Turns any exception from stream creation into an FFMpegException whose message names the step
  // that failed.
  auto wrap = [](const char* pattern, auto&& create) {
    try {
      create();
    } catch (const std::exception& e) {
      throw FFMpegException(engine::Format(pattern, e.what()));
    }
  };
  // Video, audio and subtitle are created in that order, which fixes their output stream indexes.
  if (video && !VideoDisable) wrap("new_video_stream fail: %s", [&] { NewVideoStream(oc); });
  if (audio && !AudioDisable) wrap("new_audio_stream fail: %s", [&] { NewAudioStream(oc); });
  if (subtitle) wrap("new_subtitle_stream fail: %s", [&] { NewSubtitleStream(oc); });
}

void TCustomFFmpeg::CopyOutputMetadata(AVFormatContext* oc) {
  if (RecTimestamp) ml::av_dict_set(&oc->metadata, "creation_time", CreationTime(RecTimestamp).c_str(), 0);
  SetTag(oc, "title", Title, 511);
  // The tag key for the author depends on the muxer's name.
  SetTag(oc, engine::AuthorKey(oc->oformat->name), Author, 511);
  SetTag(oc, "copyright", Copyright, 511);
  SetTag(oc, "comment", Comment, 511);
  SetTag(oc, "album", Album, 511);
  if (Year > 0) SetTag(oc, "date", std::to_string(Year), 31);
  if (Track > 0) SetTag(oc, "track", std::to_string(Track), 31);
  SetTag(oc, "genre", Genre, 31);
}

// FileName when it is set, else the context's URL, else empty.
std::string TOutputFileSlot::ShownName() const {
  if (!FileName.empty() || !Context || !Context->url) return FileName;
  return Context->url;
}

// Undoes an output at any stage of OpenOutputFile. It removes the part file when one was made;
// otherwise it removes the named file only when this code had opened it and it is still empty.
// With `appended`, the file must be the last entry of OutputFiles, which is then popped.
void TCustomFFmpeg::DiscardOutput(TOutputFileSlot& file, bool appended) {
  AVFormatContext* oc = file.Context.get();
  const std::string name = file.ShownName();
  // The part name is copied before the slot can be reset below.
  const std::string part = file.PartName;
  bool opened = false;
  if (oc && oc->pb && !(oc->oformat->flags & AVFMT_NOFILE)) {
    ml::avio_closep(&oc->pb);
    opened = true;
  }
  file.Streams.clear();
  file.Context.reset();
  if (!part.empty())
    engine::RemoveRegularFile(part);  // never given its name: no result
  else if (opened && !name.empty())
    engine::RemoveEmptyFile(name);
  if (appended) {
    --NbOutputFiles;
    OutputFiles[NbOutputFiles] = TOutputFileSlot();
  }
  FileOFormat = nullptr;
  FileIFormat = nullptr;
}

bool TCustomFFmpeg::OpenOutputFile(const std::string& fileName) {
  if (NbOutputFiles >= MAX_FILES) {
    LastError = engine::Format("Could not open '%s'", fileName.c_str());
    FileOFormat = nullptr;
    FileIFormat = nullptr;
    return false;
  }
  const AVOutputFormat* of =
      FileOFormat ? FileOFormat : ml::av_guess_format(nullptr, fileName.c_str(), nullptr);
  if (!of) {
    LastError = engine::Format("Unable to find a suitable output format for '%s'", fileName.c_str());
    FileOFormat = nullptr;
    FileIFormat = nullptr;
    return false;
  }
  AVFormatContext* oc = nullptr;
  if (ml::avformat_alloc_output_context2(&oc, of, nullptr, fileName.c_str()) < 0 || !oc) {
    LastError = engine::OpenErrorText(fileName, AVERROR(ENOMEM));
    FileOFormat = nullptr;
    FileIFormat = nullptr;
    return false;
  }
  TOutputFileSlot file;
  file.Context.reset(oc);
  bool appended = false;
  try {
    // pendingOutput_ points at the local file only while its streams are created, and it is
    // cleared on both paths.
    pendingOutput_ = &file;
    CreateOutputStreams(file);
    pendingOutput_ = nullptr;
  } catch (const std::exception& e) {
    pendingOutput_ = nullptr;
    LastError = e.what();
    DiscardOutput(file, false);
    return false;
  }
  CopyOutputMetadata(oc);
  // Registered before the remaining checks, so each later failure calls DiscardOutput with
  // appended true to pop it again.
  const int index = NbOutputFiles++;
  OutputFiles[index] = std::move(file);
  TOutputFileSlot& slot = OutputFiles[index];
  appended = true;
  // Numbered-image muxers need a number pattern such as "img%d.jpg"; EDOM selects the message that
  // explains that syntax.
  if ((of->flags & AVFMT_NEEDNUMBER) && !ml::av_filename_number_test(fileName.c_str())) {
    LastError = engine::OpenErrorText(fileName, AVERROR(EDOM));
    DiscardOutput(slot, appended);
    return false;
  }
  // Opening for writing truncates: never when the name is one of the inputs
  // (through any path or link). The refusal says why, since a bare "Could
  // not open" would send the user looking for a permission problem.
  std::vector<const AVFormatContext*> inputs;
  for (int i = 0; i < NbInputFiles; ++i) inputs.push_back(InputFiles[i].Context.get());
  if (!(of->flags & AVFMT_NOFILE) && engine::IsOneOfTheInputs(fileName, inputs)) {
    LastError =
        engine::Format("Could not open '%s': it is an input of this conversion", fileName.c_str());
    DiscardOutput(slot, appended);
    return false;
  }
  // Set before opening, so that DiscardOutput names the right file.
  slot.FileName = fileName;
  // OpenOutputIo may fill PartName, which DiscardOutput then removes.
  if (!(of->flags & AVFMT_NOFILE) && !engine::OpenOutputIo(oc, fileName, slot.PartName)) {
    LastError = engine::Format("Could not open '%s'", fileName.c_str());
    DiscardOutput(slot, appended);
    return false;
  }
  // Seconds to microseconds: a MuxMaxDelay of 0.7 gives 700000.
  oc->max_delay = static_cast<int>(MuxMaxDelay * 1000000);
  slot.MuxerOptions = PrivateOptions;
  slot.MuxerOptions.Set("preload", std::to_string(static_cast<int64_t>(MuxPreload * 1000000)).c_str());
  // A negative LoopOutput means the option was not given.
  if (LoopOutput >= 0) slot.MuxerOptions.Set("loop", std::to_string(LoopOutput).c_str());
  CopyRememberedOptions(oc, FormatOptionContext.get(), AV_OPT_FLAG_ENCODING_PARAM);
  FileOFormat = nullptr;
  FileIFormat = nullptr;
  return true;
}
