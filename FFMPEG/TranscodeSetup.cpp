// The first half of a transcode: the run's stream tables, the choice of each
// output stream's source, stream-copy and encoding parameters, two-pass
// files, the codecs, metadata and the headers.
#include <cstring>

#include "FFmpeg.h"
#include "Format.h"
#include "OutputSafety.h"
#include "TranscodeTypes.h"

namespace {

using engine::Format;

bool IsKind(const AVStream* st, AVMediaType type) { return st->codecpar->codec_type == type; }

// Reads the whole pass log into one av_malloc buffer, NUL-terminated after the bytes actually
// read, and hands it to the encoder as stats_in; FinishRun releases it with av_freep. A failed
// ftell gives an empty string.
void ReadPassLog(AVCodecContext* codec, const std::string& name) {
  FILE* f = std::fopen(name.c_str(), "r");
  if (!f) throw FFMpegException("creat open fail: " + name);
  FilePtr file(f);
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  char* buffer = static_cast<char*>(ml::av_malloc(static_cast<size_t>(size < 0 ? 0 : size) + 1));
  if (!buffer) throw FFMpegException("Could not allocate log buffer");
  const size_t read = size > 0 ? std::fread(buffer, 1, static_cast<size_t>(size), f) : 0;
  buffer[read] = 0;
  codec->stats_in = buffer;
}

}  // namespace

// Flattens all input streams into one table: each file's FirstStream is the number of streams in
// the files before it. With files of 2 and 3 streams, stream #1.1 sits at index 3. The second loop
// must push records in the same file and stream order for that index to hold.
void TCustomFFmpeg::BuildInputTables(TTranscodeRun& run) {
  int first = 0;
  for (int i = 0; i < NbInputFiles; ++i) {
    TInputFileRec file;
    file.FirstStream = first;
    file.StreamCount = static_cast<int32_t>(InputFiles[i].Context->nb_streams);
    first += file.StreamCount;
    run.Files.push_back(file);
  }
  for (int i = 0; i < NbInputFiles; ++i) {
    TInputFileSlot& slot = InputFiles[i];
    for (unsigned s = 0; s < slot.Context->nb_streams; ++s) {
      auto ist = std::make_unique<TInputStreamRec>();
      ist->FileIndex = i;
      ist->StreamIndex = static_cast<int32_t>(s);
      ist->Stream = slot.Context->streams[s];
      ist->Codec = slot.Codecs[s].get();
      ist->RateEmu = slot.RateEmu[s] != 0;
      if (ist->RateEmu) {
        ist->RateEmuStart = ml::av_gettime();
        ist->RateEmuFrame = 0;
      }
      const AVRational rate = ist->Stream->r_frame_rate;
      // FrameDuration stays as constructed unless both terms of r_frame_rate are positive; 25/1
      // gives 1/25.
      if (rate.num > 0 && rate.den > 0) ist->FrameDuration = av_inv_q(rate);
      run.InputStreams.push_back(std::move(ist));
    }
  }
}

// An input stream still marked Discard has not been claimed yet, since BuildOutputTables clears
// Discard on each source it picks. Each output takes the first unclaimed stream of its type; once
// all are claimed, it shares the last stream of that type. The result is nullptr when the inputs
// have no stream of the type.
TInputStreamRec* TCustomFFmpeg::FindSource(TTranscodeRun& run, const TOutputStreamRec& ost) {
  const AVMediaType type = ost.Stream->codecpar->codec_type;
  // With a program id, only the first program carrying it is searched, and an unclaimed stream of
  // the type must be in that program; there is no fallback to sharing or to other programs.
  if (OptProgramId) {
    for (int f = 0; f < NbInputFiles; ++f) {
      AVFormatContext* ic = InputFiles[f].Context.get();
      for (unsigned p = 0; p < ic->nb_programs; ++p) {
        if (ic->programs[p]->id != OptProgramId) continue;
        for (unsigned k = 0; k < ic->programs[p]->nb_stream_indexes; ++k) {
          TInputStreamRec* ist =
              run.InputStreams[run.Files[f].FirstStream + ic->programs[p]->stream_index[k]].get();
          if (ist->Discard && IsKind(ist->Stream, type)) return ist;
        }
        return nullptr;
      }
    }
    return nullptr;
  }
  for (auto& ist : run.InputStreams)
    if (ist->Discard && IsKind(ist->Stream, type)) return ist.get();
  TInputStreamRec* last = nullptr;
  for (auto& ist : run.InputStreams)
    if (IsKind(ist->Stream, type)) last = ist.get();
  return last;
}

// Builds one record per output stream in file order, so overall index k matches StreamMaps[k].
// Maps, if any, must cover every output stream, and each map's source and sync stream are checked
// before any record is built.
void TCustomFFmpeg::BuildOutputTables(TTranscodeRun& run) {
  int count = 0;
  for (int i = 0; i < NbOutputFiles; ++i) {
    AVFormatContext* oc = OutputFiles[i].Context.get();
    if (oc->nb_streams == 0) throw FFMpegException("Output file does not contain any stream");
    count += static_cast<int>(oc->nb_streams);
    run.OutputFiles.push_back(oc);
  }
  if (NbStreamMaps > 0 && NbStreamMaps != count)
    throw FFMpegException("Number of stream maps must match number of output streams");
  auto valid = [&](int file, int stream) {
    return file >= 0 && file < NbInputFiles && stream >= 0 && stream < run.Files[file].StreamCount;
  };
  for (int i = 0; i < NbStreamMaps; ++i) {
    const TStreamMapRec& map = StreamMaps[i];
    if (!valid(map.FileIndex, map.StreamIndex))
      throw FFMpegException(
          Format("Could not find input stream #%d.%d", map.FileIndex, map.StreamIndex));
    if (!valid(map.SyncFileIndex, map.SyncStreamIndex))
      throw FFMpegException(
          Format("Could not find sync stream #%d.%d", map.SyncFileIndex, map.SyncStreamIndex));
  }
  int k = 0;
  for (int i = 0; i < NbOutputFiles; ++i) {
    AVFormatContext* oc = OutputFiles[i].Context.get();
    for (unsigned s = 0; s < oc->nb_streams; ++s, ++k) {
      auto ost = std::make_unique<TOutputStreamRec>();
      ost->FileIndex = i;
      ost->StreamIndex = static_cast<int32_t>(s);
      ost->Stream = oc->streams[s];
      ost->Slot = &OutputFiles[i].Streams[s];
      ost->Codec = ost->Slot->Codec.get();
      ost->File = oc;
      // The stream parameters take the codec context's type, which FindSource and the map check
      // compare against.
      ost->Stream->codecpar->codec_type = ost->Codec->codec_type;
      TInputStreamRec* source = nullptr;
      TInputStreamRec* sync = nullptr;
      if (NbStreamMaps > 0) {
        const TStreamMapRec& map = StreamMaps[k];
        const int index = run.Files[map.FileIndex].FirstStream + map.StreamIndex;
        source = run.InputStreams[index].get();
        sync = run.InputStreams[run.Files[map.SyncFileIndex].FirstStream + map.SyncStreamIndex].get();
        // A map must pair streams of the same media type; the output file's layout is dumped first
        // to show which stream failed.
        if (source->Stream->codecpar->codec_type != ost->Codec->codec_type) {
          ml::av_dump_format(oc, i, OutputFiles[i].ShownName().c_str(), 1);
          throw FFMpegException(Format("Codec type mismatch for mapping #%d.%d -> #%d.%d",
                                       map.FileIndex, map.StreamIndex, i, static_cast<int>(s)));
        }
        ost->SourceIndex = index;
      } else {
        source = FindSource(run, *ost);
        if (!source) {
          ml::av_dump_format(oc, i, OutputFiles[i].ShownName().c_str(), 1);
          throw FFMpegException(Format("Could not find input stream matching output stream #%d.%d",
                                       i, static_cast<int>(s)));
        }
        sync = source;
        for (size_t n = 0; n < run.InputStreams.size(); ++n)
          if (run.InputStreams[n].get() == source) ost->SourceIndex = static_cast<int32_t>(n);
      }
      // Clearing Discard marks the source as claimed for FindSource and lets RunLoop read its
      // packets instead of dropping them.
      source->Discard = 0;
      ost->SyncStream = sync;
      run.OutputStreams.push_back(std::move(ost));
    }
  }
}

void TCustomFFmpeg::SetUpStreamCopy(TOutputStreamRec& ost, TInputStreamRec& ist) {
  AVCodecParameters* par = ost.Stream->codecpar;
  const AVCodecParameters* ipar = ist.Stream->codecpar;
  // avcodec_parameters_copy overwrites the whole parameter set, so a tag already chosen for the
  // output is saved and restored.
  const unsigned keepTag = ost.Codec->codec_tag;
  ml::avcodec_parameters_copy(par, ipar);
  par->codec_tag = keepTag;
  // With no chosen tag, the input's tag is kept when the muxer has no tag table, when the table
  // maps that tag back to the same codec, or when the table has no tag for the codec; otherwise
  // the tag is 0.
  if (!par->codec_tag) {
    const AVCodecTag* const* tags = ost.File->oformat->codec_tag;
    if (!tags || ml::av_codec_get_id(tags, ipar->codec_tag) == ipar->codec_id ||
        ml::av_codec_get_tag(tags, ipar->codec_id) <= 0)
      par->codec_tag = ipar->codec_tag;
    else
      par->codec_tag = 0;
  }
  // Example: a Matroska stream at 1/1000 with a 1/25 codec base gives 0.04 > 0.001 and 0.001 <=
  // 0.001, so the output gets 1/25. A stream already at 1/25 keeps its own base.
  const AVRational codecBase = ist.Codec->time_base;
  const AVRational streamBase = ist.Stream->time_base;
  // Millisecond stream clocks (RealMedia, Matroska, FLV) give way to the
  // codec's own frame duration; the RealMedia muxer derives its frame rate
  // from this hint. The comparison is <= on purpose: these containers' clock
  // is exactly 1/1000, and with < every copy out of them would keep the
  // millisecond base and lose the hint.
  ost.Stream->time_base = (codecBase.num > 0 && av_q2d(codecBase) > av_q2d(streamBase) &&
                           av_q2d(streamBase) <= 0.001)
                              ? codecBase
                              : streamBase;
  ost.Codec->time_base = ost.Stream->time_base;
  switch (par->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      // 256 is the only volume a copy accepts, since changing the volume needs decoded samples.
      if (AudioVolume != 256)
        throw FFMpegException("-acodec copy and -vol are incompatible (frames are not decoded)");
      // These block_align values are cleared so they are not passed to the output; an MP3
      // block_align other than 1 is kept.
      if ((par->block_align == 1 && par->codec_id == AV_CODEC_ID_MP3) ||
          par->codec_id == AV_CODEC_ID_AC3)
        par->block_align = 0;
      break;
    case AVMEDIA_TYPE_VIDEO:
      if (CustomHookHandler)
        throw FFMpegException("-vcodec copy and CustomHook are incompatible (frames are not decoded)");
      if (UsingVHook)
        throw FFMpegException("-vcodec copy and -vhook are incompatible (frames are not decoded)");
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      break;
    default:
      throw FFMpegException("invalid codec_type of output stream");
  }
}

// Decides whether the picture needs cropping, padding or scaling. It is scaled when the encoder
// size differs from the decoded size after cropping and padding, or when the pixel formats differ.
// A 720x576 decode cropped 8 lines top and bottom matches a 720x560 encoder, so only the crop
// applies.
void TCustomFFmpeg::SetUpVideoEncoding(TOutputStreamRec& ost, TInputStreamRec& ist) {
  AVCodecContext* enc = ost.Codec;
  AVCodecContext* dec = ist.Codec;
  const int T = FrameTopBand, B = FrameBottomBand, L = FrameLeftBand, R = FrameRightBand;
  const int PT = FramePadTop, PB = FramePadBottom, PL = FramePadLeft, PR = FramePadRight;
  ost.VideoCrop = (L + R + T + B) != 0;
  ost.VideoPad = (PL + PR + PT + PB) != 0;
  ost.VideoResample = enc->width != dec->width - (L + R) + (PL + PR) ||
                      enc->height != dec->height - (T + B) + (PT + PB) ||
                      enc->pix_fmt != dec->pix_fmt;
  if (ost.VideoCrop) {
    ost.CropTopBand = T;
    ost.CropLeftBand = L;
    ost.CropBottomBand = B;
    ost.CropRightBand = R;
  }
  auto allocTemp = [&](const char* message) {
    ost.TempPicture.reset(ml::av_frame_alloc());
    if (!ost.TempPicture) throw FFMpegException(message);
    ost.TempPicture->format = enc->pix_fmt;
    ost.TempPicture->width = enc->width;
    ost.TempPicture->height = enc->height;
    if (ml::av_frame_get_buffer(ost.TempPicture.get(), 0) < 0) throw FFMpegException(message);
  };
  // Padding without scaling gets its encoder-size picture here; with scaling, the one allocated
  // below is used instead.
  if (ost.VideoPad) {
    ost.PadTopBand = PT;
    ost.PadBottomBand = PB;
    ost.PadLeftBand = PL;
    ost.PadRightBand = PR;
    if (!ost.VideoResample) allocTemp("avpicture_alloc fail");
  }
  if (ost.VideoResample) {
    allocTemp("Cannot allocate temp picture, check pix fmt");
    // A sws_flags value in the scaler option context overrides SwsFlags and is written back, so
    // later streams start from it.
    int64_t flags = SwsFlags;
    if (ScalerOptionContext) ml::av_opt_get_int(ScalerOptionContext.get(), "sws_flags", 0, &flags);
    SwsFlags = static_cast<int32_t>(flags);
    ost.ScaleSourceWidth = dec->width - (L + R);
    ost.ScaleSourceHeight = dec->height - (T + B);
    ost.ScaleSourceFormat = dec->pix_fmt;
    // The scaler asserts (and ends the process) on a format it cannot describe.
    if (dec->pix_fmt == AV_PIX_FMT_NONE) throw FFMpegException("Cannot get resampling context");
    // The scaler fills the area inside the padding: its source is the cropped decoder size, its
    // target the encoder size minus the pad bands.
    ost.ScaleContext.reset(ml::sws_getContext(
        ost.ScaleSourceWidth, ost.ScaleSourceHeight, dec->pix_fmt, enc->width - (PL + PR),
        enc->height - (PT + PB), enc->pix_fmt, SwsFlags, nullptr, nullptr, nullptr));
    if (!ost.ScaleContext) throw FFMpegException("Cannot get resampling context");
    ost.ResampleHeight = dec->height - (T + B);
  }
  ost.EncodingNeeded = 1;
  ist.DecodingNeeded = 1;
}

// Acts only when one of the two-pass flags is set. The log is named after the output stream's
// overall index, e.g. ffmpeg2pass-0.log. Pass 1 truncates and writes it, pass 2 reads it whole,
// and with both flags set it is written.
void TCustomFFmpeg::SetUpPassLog(TOutputStreamRec& ost, int number) {
  AVCodecContext* enc = ost.Codec;
  if (!(enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2))) return;
  std::string name =
      Format("%s-%d.log", PassLogFileName.empty() ? "ffmpeg2pass" : PassLogFileName.c_str(), number);
  if (name.size() >= 1024) name.resize(1023);
  if (enc->flags & AV_CODEC_FLAG_PASS1) {
    FILE* f = std::fopen(name.c_str(), "w");
    if (!f) throw FFMpegException("creat file fail: " + name);
    ost.PassLogFile.reset(f);
  } else {
    ReadPassLog(enc, name);
  }
}

void TCustomFFmpeg::SetUpOutputStream(TTranscodeRun& run, TOutputStreamRec& ost, int number) {
  TInputStreamRec& ist = *run.InputStreams[ost.SourceIndex];
  // The source language is copied, cut to its first three characters, only when the output stream
  // has none.
  AVDictionaryEntry* lang = ml::av_dict_get(ost.Stream->metadata, "language", nullptr, 0);
  AVDictionaryEntry* sourceLang = ml::av_dict_get(ist.Stream->metadata, "language", nullptr, 0);
  if (!lang && sourceLang)
    ml::av_dict_set(&ost.Stream->metadata, "language", std::string(sourceLang->value).substr(0, 3).c_str(), 0);
  ost.Stream->disposition = ist.Stream->disposition;
  const AVMediaType type = ost.Codec->codec_type;
  // Each branch decides whether the source must be decoded, and any other type throws. The
  // EncodingNeeded and DecodingNeeded flags set here choose which codecs OpenEncoders and
  // OpenDecoders open.
  if (ost.Slot->StreamCopy) {
    SetUpStreamCopy(ost, ist);
  } else if (type == AVMEDIA_TYPE_AUDIO) {
    ost.AudioFifo.reset(ml::av_fifo_alloc2(1024, 1, AV_FIFO_FLAG_AUTO_GROW));
    if (!ost.AudioFifo) throw FFMpegException("av_fifo_init fail");
    // Resampling is needed for a rate change, or for any AudioSyncMethod above 1 even at equal
    // rates.
    ost.AudioResample = ost.Codec->sample_rate != ist.Codec->sample_rate || AudioSyncMethod > 1;
    ost.EncodingNeeded = 1;
    ist.DecodingNeeded = 1;
  } else if (type == AVMEDIA_TYPE_VIDEO) {
    SetUpVideoEncoding(ost, ist);
  } else if (type == AVMEDIA_TYPE_SUBTITLE) {
    ost.EncodingNeeded = 1;
    ist.DecodingNeeded = 1;
  } else {
    throw FFMpegException("invalid codec_type of output stream");
  }
  if (ost.EncodingNeeded) SetUpPassLog(ost, number);
  if (type == AVMEDIA_TYPE_VIDEO) {
    const int width = ost.Slot->StreamCopy ? ost.Stream->codecpar->width : ost.Codec->width;
    const int height = ost.Slot->StreamCopy ? ost.Stream->codecpar->height : ost.Codec->height;
    // The shared bit buffer is sized for the largest video stream at 4 bytes per pixel; 720x576
    // needs 1,658,880 bytes. The size only grows, and sizes of INT32_MAX and above are ignored.
    const int64_t needed = 4LL * width * height;
    if (needed > BitBufferSize && needed < INT32_MAX) BitBufferSize = static_cast<int32_t>(needed);
  }
}

// Nothing is logged without a handler or at negative verbosity; a sync stream is shown only when
// it differs from the source.
void TCustomFFmpeg::LogStreamMapping(TTranscodeRun& run) {
  if (Verbose < 0 || !LogHandler) return;
  Log(1, "Stream mapping:");
  for (auto& ost : run.OutputStreams) {
    const TInputStreamRec& ist = *run.InputStreams[ost->SourceIndex];
    LogF(1, "  Stream #%d.%d -> #%d.%d", ist.FileIndex, ist.StreamIndex, ost->FileIndex,
         ost->StreamIndex);
    if (ost->SyncStream != &ist)
      LogF(1, " [sync #%d.%d]", ost->SyncStream->FileIndex, ost->SyncStream->StreamIndex);
  }
}

void TCustomFFmpeg::OpenEncoders(TTranscodeRun& run) {
  for (auto& ost : run.OutputStreams) {
    if (!ost->EncodingNeeded) continue;
    AVCodecContext* enc = ost->Codec;
    // A codec already attached to the context is used as it is; otherwise the default encoder for
    // its id is looked up.
    const AVCodec* codec = enc->codec ? enc->codec : ml::avcodec_find_encoder(enc->codec_id);
    if (!codec)
      throw FFMpegException(
          Format("Unsupported codec for output stream #%d.%d", ost->FileIndex, ost->StreamIndex));
    // Subtitle encoders need their header before opening, which PrepareSubtitleEncoder takes from
    // a temporary decoder of the source.
    if (enc->codec_type == AVMEDIA_TYPE_SUBTITLE)
      engine::PrepareSubtitleEncoder(enc, run.InputStreams[ost->SourceIndex]->Stream);
    // The slot's options are copied because avcodec_open2 removes the entries it uses from the
    // dictionary it is given.
    engine::Dictionary options = ost->Slot->EncoderOptions;
    int opened;
    {
      // Opening the encoder and recording it in OpenEncoderList happen under CodecOpenLock, the
      // lock FinishRun holds while closing and removing it.
      std::lock_guard<std::mutex> lock(CodecOpenLock());
      opened = ml::avcodec_open2(enc, codec, options.Address());
      if (opened >= 0) OpenEncoderList.push_front(enc);
    }
    if (opened < 0)
      throw FFMpegException(Format(
          "Error while opening codec for output stream #%d.%d - maybe incorrect parameters such "
          "as bit_rate, rate, width or height",
          ost->FileIndex, ost->StreamIndex));
    ml::avcodec_parameters_from_context(ost->Stream->codecpar, enc);
    ost->Stream->time_base = enc->time_base;
    ExtraSize += enc->extradata_size;
  }
}

// Runs after OpenEncoders. As with encoders, each stream gets its own copy of its input file's
// decoder options.
void TCustomFFmpeg::OpenDecoders(TTranscodeRun& run) {
  for (auto& ist : run.InputStreams) {
    if (!ist->DecodingNeeded) continue;
    AVCodecContext* dec = ist->Codec;
    const AVCodec* codec = dec->codec ? dec->codec : ml::avcodec_find_decoder(dec->codec_id);
    if (!codec)
      throw FFMpegException(Format("Unsupported codec (id=%d) for input stream #%d.%d",
                                   static_cast<int>(dec->codec_id), ist->FileIndex,
                                   ist->StreamIndex));
    engine::Dictionary options = InputFiles[ist->FileIndex].DecoderOptions;
    int opened;
    {
      std::lock_guard<std::mutex> lock(CodecOpenLock());
      opened = ml::avcodec_open2(dec, codec, options.Address());
      if (opened >= 0) OpenDecoderList.push_front(dec);
    }
    if (opened < 0)
      throw FFMpegException(Format("Error while opening codec for input stream #%d.%d",
                                   ist->FileIndex, ist->StreamIndex));
  }
}

// Copies only the listed keys present in the input, overwriting the output's values. Both indices
// are checked first; an invalid map throws before any later map runs, but earlier maps have
// already been applied.
void TCustomFFmpeg::ApplyMetaDataMaps() {
  static const char* const kKeys[] = {"title", "author", "artist", "copyright", "comment",
                                      "album", "date", "year", "track", "genre"};
  for (int i = 0; i < NbMetaDataMaps; ++i) {
    const TMetaDataMapRec& map = MetaDataMaps[i];
    if (map.OutFile < 0 || map.OutFile >= NbOutputFiles)
      throw FFMpegException(Format("Invalid output file index %d map_meta_data(%d,%d)", map.OutFile,
                                   map.OutFile, map.InFile));
    if (map.InFile < 0 || map.InFile >= NbInputFiles)
      throw FFMpegException(Format("Invalid input file index %d map_meta_data(%d,%d)", map.InFile,
                                   map.OutFile, map.InFile));
    AVFormatContext* in = InputFiles[map.InFile].Context.get();
    AVFormatContext* out = OutputFiles[map.OutFile].Context.get();
    for (const char* key : kKeys) {
      AVDictionaryEntry* e = ml::av_dict_get(in->metadata, key, nullptr, 0);
      if (e) ml::av_dict_set(&out->metadata, key, e->value, 0);
    }
  }
}

void TCustomFFmpeg::WriteHeaders() {
  for (int i = 0; i < NbOutputFiles; ++i) {
    engine::Dictionary options = OutputFiles[i].MuxerOptions;
    // A stream the muxer cannot carry is logged with its reason, then fails like a rejected
    // header, without writing one.
    const std::string refusal = engine::StreamTheMuxerCannotCarry(OutputFiles[i].Context.get());
    if (!refusal.empty()) Log(0, refusal);
    if (!refusal.empty() ||
        ml::avformat_write_header(OutputFiles[i].Context.get(), options.Address()) < 0)
      throw FFMpegException(
          Format("Could not write header for output file #%d (incorrect codec parameters ?)", i));
  }
}

// Logs an SDP only when every output uses the rtp muxer; a single non-rtp output suppresses it.
// Surrounding whitespace is trimmed from the text.
void TCustomFFmpeg::LogSdp() {
  if (!LogHandler || NbOutputFiles == 0) return;
  std::vector<AVFormatContext*> files;
  for (int i = 0; i < NbOutputFiles; ++i) {
    if (std::strcmp(OutputFiles[i].Context->oformat->name, "rtp") != 0) return;
    files.push_back(OutputFiles[i].Context.get());
  }
  char sdp[2048] = {};
  ml::av_sdp_create(files.data(), static_cast<int>(files.size()), sdp, sizeof sdp);
  std::string text = sdp;
  const auto first = text.find_first_not_of(" \t\r\n");
  const auto last = text.find_last_not_of(" \t\r\n");
  text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
  Log(1, "SDP: " + text);
}

// Order matters here. SetUpOutputStream sizes BitBufferSize before the buffer is allocated.
// Encoders open before decoders, so subtitle headers come from temporary decoders. Headers are
// written only after OpenEncoders has copied the encoder parameters into the streams and the
// metadata is mapped.
void TCustomFFmpeg::SetUpRun(TTranscodeRun& run) {
  BuildInputTables(run);
  BuildOutputTables(run);
  for (size_t k = 0; k < run.OutputStreams.size(); ++k)
    SetUpOutputStream(run, *run.OutputStreams[k], static_cast<int>(k));
  // Allocated only when no buffer exists; Transcode frees it at the end of each run, on success or
  // failure.
  if (!BitBuffer) {
    BitBuffer = static_cast<uint8_t*>(ml::av_malloc(static_cast<size_t>(BitBufferSize)));
    if (!BitBuffer) throw FFMpegException("av_malloc fail");
  }
  for (int i = 0; i < NbOutputFiles; ++i)
    ml::av_dump_format(OutputFiles[i].Context.get(), i, OutputFiles[i].ShownName().c_str(), 1);
  LogStreamMapping(run);
  OpenEncoders(run);
  OpenDecoders(run);
  for (auto& ist : run.InputStreams) {
    ist->Pts = 0;
    // NextPts starts unset, so RepairTimestamps skips the discontinuity check until it has a
    // value.
    ist->NextPts = AV_NOPTS_VALUE;
    ist->IsStart = 1;
  }
  ApplyMetaDataMaps();
  WriteHeaders();
  LogSdp();
  // The report timer starts after the headers, so set-up time does not count toward the first
  // report interval.
  TimerStart = ml::av_gettime();
  run.LastReportTime = TimerStart;
}
