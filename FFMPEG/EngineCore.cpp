// The engine object: creation, preparation, release and run control.
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <iterator>

#include "FFmpeg.h"
#include "FrameHooks.h"
#include "OutputSafety.h"
#include "PartFile.h"

namespace {

// Masks floating-point exceptions for the life of the process, so that
// arithmetic on unknown values gives infinities and NaNs, never a fault.
// (Exceptions are masked by default on this platform; nothing to do.)

}  // namespace

// One process-wide mutex, which CloseOpenCodecs holds while closing codecs. As a function-local
// static, it is built on first use in a thread-safe way.
std::mutex& CodecOpenLock() {
  static std::mutex lock;
  return lock;
}

// Sets the fields outside the options base, then brings the options to their defaults.
TCustomFFmpeg::TCustomFFmpeg() {
  ProgressInterval = 500000;
  TotalDurationMs = -1;
  ResetOptions();
}

// The worker is stopped and waited for first, since ReleaseAll frees the state that Run uses.
TCustomFFmpeg::~TCustomFFmpeg() {
  WaitForWorker();
  ReleaseAll();
}

// Asks for a stop, then polls up to 10 times at 100 ms for WorkerThread to be cleared, which
// DeliverTermination does at the end of a run.
void TCustomFFmpeg::WaitForWorker() {
  RequestStop();
  auto workerSet = [this] {
    std::lock_guard<std::mutex> lock(threadLock_);
    return WorkerThread != nullptr;
  };
  for (int poll = 0; poll < 10 && workerSet(); ++poll)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Never free the engine under a running worker: ask again and wait for it.
  if (workerSet()) RequestStop();
  JoinFinishedThreads();
}

// Drops the owned worker and terminate-thread objects. One that is the calling thread is detached
// first, since a thread cannot join itself.
void TCustomFFmpeg::JoinFinishedThreads() {
  if (ownedWorker_) {
    if (ownedWorker_->IsCurrentThread()) ownedWorker_->Detach();
    ownedWorker_.reset();
  }
  if (terminateThread_) {
    if (terminateThread_->IsCurrentThread()) terminateThread_->Detach();
    terminateThread_.reset();
  }
}

// Readies the engine for a new task, doing nothing until the media libraries are loaded. It
// releases the previous task and resets options and state flags. It then allocates one codec
// option context per media kind, a format context and a 16×16 YUV420P scaler context built with
// the current SwsFlags.
void TCustomFFmpeg::PrepareTask() {
  if (!medialib::LibrariesLoaded()) return;
  JoinFinishedThreads();
  ReleaseAll();
  ResetOptions();
  Running = 0;
  StopRequested = 0;
  Finished = 0;
  Terminated = 0;
  terminationClaimed_ = false;
  TotalDurationMs = -1;
  // The order of CodecOptionContexts: video, audio, data, subtitle, attachment.
  static constexpr AVMediaType kKinds[5] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO,
                                            AVMEDIA_TYPE_DATA, AVMEDIA_TYPE_SUBTITLE,
                                            AVMEDIA_TYPE_ATTACHMENT};
  for (int kind = 0; kind < 5; ++kind) {
    CodecOptionContexts[kind].reset(ml::avcodec_alloc_context3(nullptr));
    if (CodecOptionContexts[kind]) CodecOptionContexts[kind]->codec_type = kKinds[kind];
  }
  FormatOptionContext.reset(ml::avformat_alloc_context());
  ScalerOptionContext.reset(ml::sws_getContext(16, 16, AV_PIX_FMT_YUV420P, 16, 16,
                                               AV_PIX_FMT_YUV420P, SwsFlags, nullptr, nullptr,
                                               nullptr));
}

void TCustomFFmpeg::ResetOptions() {
  // Assigning a value-initialised TFFmpegOptions resets the whole options base subobject at once.
  // The engine's counters follow.
  static_cast<TFFmpegOptions&>(*this) = TFFmpegOptions{};
  BitBufferSize = 262144;
  TimerStart = 0;
  VideoSize = AudioSize = ExtraSize = 0;
  NbFramesDup = NbFramesDrop = 0;
  ExceptionRaised = 0;
}

// Closes each output's I/O unless the format writes no file. It then removes a leftover part file,
// or an empty output file, and clears the slot.
void TCustomFFmpeg::ReleaseOutputFiles() {
  for (int i = 0; i < NbOutputFiles; ++i) {
    TOutputFileSlot& slot = OutputFiles[i];
    AVFormatContext* oc = slot.Context.get();
    // The name is taken before the slot is reset below.
    const std::string name = slot.ShownName();
    if (oc && oc->oformat && !(oc->oformat->flags & AVFMT_NOFILE) && oc->pb)
      ml::avio_closep(&oc->pb);
    slot.Streams.clear();
    // A part file still here was never finished by a run: no result.
    if (!slot.PartName.empty())
      engine::RemoveRegularFile(slot.PartName);
    else if (!name.empty())
      engine::RemoveEmptyFile(name);
    slot = TOutputFileSlot();
  }
  NbOutputFiles = 0;
}

void TCustomFFmpeg::ReleaseInputFiles() {
  for (int i = 0; i < NbInputFiles; ++i) {
    InputFiles[i].Codecs.clear();
    InputFiles[i].Context.reset();
    InputFiles[i].DecoderOptions.Clear();
    // Offsets and scales go back to 0 so the next task's inputs start clean.
    InputFilesTsOffset[i] = 0;
  }
  NbInputFiles = 0;
  for (auto& scales : InputFilesTsScale) std::fill(std::begin(scales), std::end(scales), 0.0);
}

void TCustomFFmpeg::ReleaseAll() {
  // Every release below calls into the media libraries, so nothing is done until they are loaded.
  if (!medialib::LibrariesLoaded()) return;
  for (auto& context : CodecOptionContexts) context.reset();
  FormatOptionContext.reset();
  ScalerOptionContext.reset();
  ReleaseOutputFiles();
  ReleaseInputFiles();
  IntraMatrix.reset();
  InterMatrix.reset();
  VideoCodecName.clear();
  AudioCodecName.clear();
  SubtitleCodecName.clear();
  VideoRcOverrideString.clear();
  VStatsFileName.clear();
  GenericOptionNames.clear();
  GenericOptionKinds.clear();
  PrivateOptions.Clear();
  VideoStandard.clear();
  VStatsFile.reset();
  AudioLanguage.clear();
  SubtitleLanguage.clear();
  if (BitBuffer) {
    ml::av_freep(&BitBuffer);
  }
  engine::FrameHookRelease(HookModules);
  HookWorkBuffer.clear();
  HookWorkBuffer.shrink_to_fit();
  HookBitmap.reset();
  HookRGBBuffer.clear();
  HookToRGBContext.reset();
  HookFromRGBContext.reset();
}

void TCustomFFmpeg::Log(int level, const std::string& message) {
  if (LogHandler) LogHandler(this, level, message);
}

// Formats into a 4096-byte buffer, where vsnprintf truncates longer text. Without a handler
// nothing is formatted.
void TCustomFFmpeg::LogF(int level, const char* format, ...) {
  if (!LogHandler) return;
  char buffer[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  LogHandler(this, level, buffer);
}

// Reports a refused start as a failed run would: logged at level -1, recorded as the exception,
// with termination delivered.
void TCustomFFmpeg::RefuseStart(const std::string& message) {
  Log(-1, message);
  ExceptionRaised = 1;
  ExceptionMessage = message;
  DoTerminate();
}

TFFmpegThread* TCustomFFmpeg::Start(bool threaded, TThreadPriority priority) {
  // Refused while running, once terminated, or after termination was claimed, until PrepareTask
  // clears these.
  if (Running || Terminated || terminationClaimed_) return nullptr;
  if (NbOutputFiles <= 0) {
    ReleaseAll();
    RefuseStart("Must supply at least one output file");
    return nullptr;
  }
  if (NbInputFiles == 0) {
    ReleaseAll();
    RefuseStart("Must supply at least one input file");
    return nullptr;
  }
  Running = 1;
  StopRequested = 0;
  Finished = 0;
  Terminated = 0;
  // Unthreaded runs happen on the caller's thread and return null when done.
  if (!threaded) {
    Run();
    return nullptr;
  }
  // Any thread left from a previous run is dropped before a new worker is made.
  JoinFinishedThreads();
  auto worker = std::make_unique<TFFmpegThread>(this, [this] { Run(); });
  worker->SetPriority(priority);
  // WorkerThread is published under threadLock_, the lock its other readers take.
  std::lock_guard<std::mutex> lock(threadLock_);
  ownedWorker_ = std::move(worker);
  WorkerThread = ownedWorker_.get();
  return WorkerThread;
}

void TCustomFFmpeg::CloseOpenCodecs() {
  std::lock_guard<std::mutex> lock(CodecOpenLock());
  for (AVCodecContext* encoder : OpenEncoderList) {
    // Encoders may own stats_in, which is freed before the close.
    ml::av_freep(&encoder->stats_in);
    ml::avcodec_close(encoder);
  }
  OpenEncoderList.clear();
  for (AVCodecContext* decoder : OpenDecoderList) ml::avcodec_close(decoder);
  OpenDecoderList.clear();
}

void TCustomFFmpeg::Run() {
  Finished = 0;
  // Every exception is caught here, so the cleanup below always runs and the failure is only
  // recorded.
  try {
    Transcode();
  } catch (const std::exception& e) {
    Log(-1, e.what());
    ExceptionRaised = 1;
    ExceptionMessage = e.what();
  } catch (...) {
    Log(-1, "Unknown exception");
    ExceptionRaised = 1;
    ExceptionMessage = "Unknown exception";
  }
  CloseOpenCodecs();
  // What a failed run wrote is no conversion: its files go, so no half-written
  // output is left for a finished one. A stopped run keeps its closed output.
  if (ExceptionRaised)
    for (int i = 0; i < NbOutputFiles; ++i) engine::RemoveOutputFile(OutputFiles[i].Context.get());
  else
    CommitOutputFiles();
  ReleaseAll();
  DoTerminate();
}

// The run finished its outputs (or was stopped and closed them): each one
// written under a part file takes the name asked for. One that cannot fails
// the run.
void TCustomFFmpeg::CommitOutputFiles() {
  for (int i = 0; i < NbOutputFiles; ++i) {
    TOutputFileSlot& slot = OutputFiles[i];
    if (slot.PartName.empty()) continue;
    AVFormatContext* oc = slot.Context.get();
    if (oc && oc->pb) ml::avio_closep(&oc->pb);
    std::string error;
    const bool named = engine::CommitPartFile(slot.PartName, slot.FileName, error);
    // Cleared whether or not the rename worked, so ReleaseOutputFiles will not remove the part
    // file later.
    slot.PartName.clear();
    // Only the first error is kept; once ExceptionRaised is set, later failures pass silently.
    if (named || ExceptionRaised) continue;
    Log(-1, error);
    ExceptionRaised = 1;
    ExceptionMessage = error;
    Finished = 0;
  }
}

void TCustomFFmpeg::RequestStop() {
  // A suspended worker is resumed so it can see StopRequested.
  StopRequested = 1;
  std::lock_guard<std::mutex> lock(threadLock_);
  if (WorkerThread && WorkerThread->Suspended()) WorkerThread->Resume();
}

void TCustomFFmpeg::StopTask() {
  // During a run, only a stop is requested, and the run delivers termination itself.
  if (Running) {
    RequestStop();
    return;
  }
  // Claimed here, on the caller's thread, so that neither a run that ends
  // meanwhile nor a second StopTask delivers the termination again.
  if (terminationClaimed_.exchange(true)) return;
  // Termination is delivered on a TDoTerminateThread; an earlier one is joined first.
  if (terminateThread_) terminateThread_->Join();
  terminateThread_ = std::make_unique<TDoTerminateThread>(this);
}

void TCustomFFmpeg::PauseTask() {
  std::lock_guard<std::mutex> lock(threadLock_);
  if (WorkerThread && !WorkerThread->Suspended()) WorkerThread->Suspend();
}

void TCustomFFmpeg::ResumeTask() {
  std::lock_guard<std::mutex> lock(threadLock_);
  if (WorkerThread && WorkerThread->Suspended()) WorkerThread->Resume();
}

// Blocks the calling thread while the worker is suspended, and returns at once when no worker is
// set.
void TCustomFFmpeg::PausePoint() {
  TFFmpegThread* worker = WorkerThread;
  if (worker) worker->WaitWhileSuspended();
}

void TCustomFFmpeg::DoTerminate() {
  // The exchange lets termination be delivered at most once until PrepareTask resets the claim.
  if (terminationClaimed_.exchange(true)) return;
  DeliverTermination();
}

void TCustomFFmpeg::DeliverTermination() {
  // State is cleared before the handler runs, so the handler already sees the engine as not
  // running.
  Terminated = 1;
  Running = 0;
  {
    std::lock_guard<std::mutex> lock(threadLock_);
    WorkerThread = nullptr;
  }
  if (TerminateHandler) TerminateHandler(this);
}
