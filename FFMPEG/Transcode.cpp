// The second half of a transcode: the packet loop, the drain, the trailers and
// the cleanup.
#include <cmath>

#include "FFmpeg.h"
#include "OpenError.h"
#include "OutputSafety.h"
#include "TranscodeTypes.h"

namespace {

// How far an output stream has got, in seconds. Encoded video counts its
// emitted frames; everything else the end of its last written packet. Copied
// video is deliberately on the packet clock too: counting its packets says
// nothing about time for a variable frame rate (RealVideo's timestamps), and
// the loop would pick the wrong file to read next. Copied packets keep the
// input's times, so an output's -ss start is taken off theirs.
double OutputTime(const TOutputStreamRec& ost, int64_t startTime) {
  if (ost.Codec->codec_type == AVMEDIA_TYPE_VIDEO && ost.EncodingNeeded)
    return static_cast<double>(ost.SyncOpts) * av_q2d(ost.Codec->time_base);
  const double end = static_cast<double>(ost.CurrentPts) * av_q2d(ost.Stream->time_base);
  return ost.EncodingNeeded ? end : end - static_cast<double>(startTime) / 1000000.0;
}

int FrameLimitIndex(AVMediaType type) {
  switch (type) {
    case AVMEDIA_TYPE_VIDEO:
      return 0;
    case AVMEDIA_TYPE_AUDIO:
      return 1;
    case AVMEDIA_TYPE_DATA:
      return 2;
    default:
      return 3;
  }
}

// Some RealMedia writers stamp every audio packet of a stream with the same
// time. A stamp repeated from the packet before carries no time of its own:
// the packet is taken as unstamped, and the stream's clock runs on by what was
// decoded.
bool RepeatedAudioStamp(TInputStreamRec& ist, const AVPacket* pkt) {
  const bool repeated = ist.Stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
                        pkt->dts != AV_NOPTS_VALUE && pkt->dts == ist.LastDts;
  ist.LastDts = pkt->dts;
  return repeated;
}

}  // namespace

int TCustomFFmpeg::ChooseNextFile(TTranscodeRun& run, double& optsMin) {
  double iptsMin = 1e100;
  optsMin = 1e100;
  int chosen = -1;
  for (auto& ost : run.OutputStreams) {
    if (ost->FrameNumber >= MaxFrames[FrameLimitIndex(ost->Codec->codec_type)]) return -1;
    const TInputStreamRec& ist = *run.InputStreams[ost->SourceIndex];
    // A stream past -t, on its output's clock or read past it, takes nothing
    // more: choosing its file again would only read and decode the rest of
    // the input for nothing (an output just short of the limit would never
    // reach it). When every stream is past, no file is chosen and the loop
    // ends.
    const double opts = OutputTime(*ost, StartTime);
    if (PastRecordingTime(ist) || opts >= static_cast<double>(RecordingTime) / 1000000.0) continue;
    const double ipts = static_cast<double>(ist.Pts);
    if (!run.Files[ist.FileIndex].EndOfInput) {
      if (ipts < iptsMin) {
        iptsMin = ipts;
        if (InputSync) chosen = ist.FileIndex;
      }
      if (opts < optsMin) {
        optsMin = opts;
        if (!InputSync) chosen = ist.FileIndex;
      }
    }
  }
  return chosen;
}

void TCustomFFmpeg::RepairTimestamps(TTranscodeRun& run, TInputStreamRec& ist, AVPacket* pkt) {
  if (RepeatedAudioStamp(ist, pkt)) pkt->pts = pkt->dts = AV_NOPTS_VALUE;
  const int file = ist.FileIndex;
  const AVRational tb = ist.Stream->time_base;
  if (pkt->dts != AV_NOPTS_VALUE)
    pkt->dts += ml::av_rescale_q(InputFilesTsOffset[file], AV_TIME_BASE_Q, tb);
  if (pkt->pts != AV_NOPTS_VALUE)
    pkt->pts += ml::av_rescale_q(InputFilesTsOffset[file], AV_TIME_BASE_Q, tb);
  const double scale = ist.StreamIndex < MAX_STREAMS ? InputFilesTsScale[file][ist.StreamIndex] : 0;
  if (scale != 0) {
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts = std::llrint(static_cast<double>(pkt->pts) * scale);
    if (pkt->dts != AV_NOPTS_VALUE) pkt->dts = std::llrint(static_cast<double>(pkt->dts) * scale);
  }
  if (pkt->dts == AV_NOPTS_VALUE || ist.NextPts == AV_NOPTS_VALUE || CopyTs) return;
  const int64_t pktDts = ml::av_rescale_q(pkt->dts, tb, AV_TIME_BASE_Q);
  const int64_t delta = pktDts - ist.NextPts;
  // A small step back is a clock restart only where the format has them
  // (MPEG transport and program streams); elsewhere it is pictures out of
  // decoding order (a RealMedia key frame read after a seek carries its
  // presentation time, the B pictures after it earlier ones), and moving the
  // file's clock for them would start the cut that much before the asked time.
  const bool clockMayRestart = InputFiles[file].Context->iformat->flags & AVFMT_TS_DISCONT;
  const bool steppedBack = pktDts + 1 < ist.Pts && clockMayRestart;
  if (std::fabs(static_cast<double>(delta)) > DtsDeltaThreshold * 1000000.0 || steppedBack) {
    InputFilesTsOffset[file] -= delta;
    if (Verbose > 2)
      LogF(1, "timestamp discontinuity %lld, new offset= %lld", static_cast<long long>(delta),
           static_cast<long long>(InputFilesTsOffset[file]));
    const int64_t shift = ml::av_rescale_q(delta, AV_TIME_BASE_Q, tb);
    pkt->dts -= shift;
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts -= shift;
  }
  (void)run;
}

void TCustomFFmpeg::RunLoop(TTranscodeRun& run) {
  AVPacket* pkt = run.Packet.get();
  while (!StopRequested) {
    PausePoint();
    if (StopRequested) break;
    double optsMin;
    const int file = ChooseNextFile(run, optsMin);
    if (file < 0) break;
    if (optsMin >= static_cast<double>(RecordingTime) / 1000000.0) break;
    if (LimitFileSize && NbOutputFiles > 0) {
      AVIOContext* pb = OutputFiles[0].Context->pb;
      if (pb && ml::avio_seek(pb, 0, SEEK_CUR) > LimitFileSize) break;
    }
    AVFormatContext* ic = InputFiles[file].Context.get();
    if (ml::av_read_frame(ic, pkt) < 0) {
      run.Files[file].EndOfInput = 1;
      if (OptShortest) break;
      continue;
    }
    if (DoPktDump)
      ml::av_pkt_dump_log2(nullptr, medialib::ToLibraryLogLevel(2), pkt, DoHexDump,
                           pkt->stream_index < static_cast<int>(ic->nb_streams)
                               ? ic->streams[pkt->stream_index]
                               : ic->streams[0]);
    if (pkt->stream_index >= run.Files[file].StreamCount) {
      ml::av_packet_unref(pkt);
      continue;
    }
    TInputStreamRec& ist = *run.InputStreams[run.Files[file].FirstStream + pkt->stream_index];
    if (ist.Discard) {
      ml::av_packet_unref(pkt);
      continue;
    }
    RepairTimestamps(run, ist, pkt);
    const int number = run.Files[file].FirstStream + pkt->stream_index;
    if (ProcessInputPacket(run, ist, number, pkt) < 0) {
      if (Verbose >= 0)
        LogF(1, "Error while decoding stream #%d.%d", ist.FileIndex, ist.StreamIndex);
      ml::av_packet_unref(pkt);
      continue;
    }
    ml::av_packet_unref(pkt);
    const int64_t now = ml::av_gettime();
    if (now - run.LastReportTime > ProgressInterval) {
      run.LastReportTime = now;
      PrintReport(run, false);
    }
  }
}

void TCustomFFmpeg::FinishRun(TTranscodeRun& run) {
  for (size_t n = 0; n < run.InputStreams.size(); ++n)
    if (run.InputStreams[n]->DecodingNeeded)
      ProcessInputPacket(run, *run.InputStreams[n], static_cast<int>(n), nullptr);
  FlushSubtitles(run);
  // A write that fails only when the last buffered bytes go out must not pass
  // for a finished file: unlike a plain muxer call, the trailer's result is
  // checked, and its failure ends the run like a failing packet write, with
  // the open-error text under the name "av_write_trailer()".
  int trailerError = 0;
  for (int i = 0; i < NbOutputFiles; ++i) {
    const int result = ml::av_write_trailer(OutputFiles[i].Context.get());
    if (result < 0 && trailerError == 0) trailerError = result;
  }
  PrintReport(run, true);
  {
    std::lock_guard<std::mutex> lock(CodecOpenLock());
    for (auto& ost : run.OutputStreams) {
      if (!ost->EncodingNeeded) continue;
      ml::av_freep(&ost->Codec->stats_in);
      ml::avcodec_close(ost->Codec);
      OpenEncoderList.remove(ost->Codec);
    }
    for (auto& ist : run.InputStreams) {
      if (!ist->DecodingNeeded) continue;
      ml::avcodec_close(ist->Codec);
      OpenDecoderList.remove(ist->Codec);
    }
  }
  Finished = !StopRequested;
  if (trailerError < 0) {
    Finished = 0;
    throw FFMpegException(engine::OpenErrorText("av_write_trailer()", trailerError));
  }
  std::vector<AVFormatContext*> outputs;
  std::vector<std::string> names;
  for (int i = 0; i < NbOutputFiles; ++i) {
    outputs.push_back(OutputFiles[i].Context.get());
    names.push_back(OutputFiles[i].ShownName());
  }
  const std::string unsound = engine::UnsoundOutputs(outputs, StopRequested, names);
  if (!unsound.empty()) {
    Finished = 0;
    throw FFMpegException(unsound);
  }
}

void TCustomFFmpeg::Transcode() {
  TTranscodeRun run;
  run.Packet.reset(ml::av_packet_alloc());
  run.CopyOut.reset(ml::av_packet_alloc());
  run.Frame.reset(ml::av_frame_alloc());
  if (!run.Packet || !run.CopyOut || !run.Frame) throw FFMpegException("av_mallocz fail");
  try {
    SetUpRun(run);
    RunLoop(run);
    FinishRun(run);
  } catch (...) {
    if (BitBuffer) ml::av_freep(&BitBuffer);
    throw;
  }
  if (BitBuffer) ml::av_freep(&BitBuffer);
}
