// The component's life, library loading, the task list operations and the
// delivery of the engine's callbacks as events.
#include "MediaConverter.h"

#include <unistd.h>

#include <algorithm>
#include <exception>

#include "LogRouting.h"
#include "OptionTranslation.h"

namespace {

int32_t CurrentThreadId() {
  return static_cast<int32_t>(gettid());
}

// Engine levels shift up by one: 0 gives llError, 1 llInfo, 2 llDebug, 3 and above llAll,
// negatives llQuiet; SetLibraryLogLevel is passed the reverse, level - 1.
TLogLevel ToLogLevel(int level) {
  if (level < 0) return llQuiet;
  if (level >= 4) return llAll;
  return static_cast<TLogLevel>(level + 1);
}

int TaskIndex(TCustomFFmpeg* sender) {
  // A null sender, such as a log line no task's thread produced, gives index -1.
  return sender ? static_cast<TFFmpeg*>(sender)->Index.load() : -1;
}

}  // namespace

void TComponentLock::lock() {
  mutex_.lock();
  // The owner is set only on the outermost lock and cleared on the outermost unlock before
  // release, so during nested holds HeldByCurrentThread stays true for the holder; owner_ is
  // atomic so other threads can read it without the lock.
  if (depth_++ == 0) owner_ = std::this_thread::get_id();
}

void TComponentLock::unlock() {
  if (--depth_ == 0) owner_ = std::thread::id();
  mutex_.unlock();
}

bool TComponentLock::HeldByCurrentThread() const {
  return owner_.load() == std::this_thread::get_id();
}

TCustomMediaConverter::TCustomMediaConverter()
    : alive_(std::make_shared<TCustomMediaConverter*>(this)) {
  component::TLogRouter::Register(this);
}

TCustomMediaConverter::~TCustomMediaConverter() {
  Close();
}

void TCustomMediaConverter::Close() {
  // Unregistering first stops new library lines from reaching this object while it closes.
  component::TLogRouter::Unregister(this);
  alive_.reset();
  {
    // Tasks are cleared after the lock is released: their threads deliver events under this lock,
    // and joining them while holding it could wait forever. A second Close finds nothing to
    // unregister or free.
    std::lock_guard<TComponentLock> guard(lock_);  // waits for a delivery in progress
    pendingCount_ = 0;
    closing_ = true;
  }
  Tasks.Clear();
  FreeRetired();
}

bool TCustomMediaConverter::LoadLibraries(const std::string& folder, bool versionedNames) {
  if (!medialib::LoadAll(folder, versionedNames)) {
    lastError_ = medialib::LibraryLoadError();
    return false;
  }
  component::TLogRouter::InstallCallback();
  // With llInfo (2) the libraries get level 1, which ToLogLevel maps back to llInfo.
  medialib::SetLibraryLogLevel(logLevel_ - 1);
  return true;
}

void TCustomMediaConverter::SetLogLevel(TLogLevel level) {
  logLevel_ = level;
  if (medialib::LibrariesLoaded()) medialib::SetLibraryLogLevel(level - 1);
}

void TCustomMediaConverter::SetProgressInterval(int milliseconds) {
  // 50 becomes 100; 250 stays 250.
  progressInterval_ = std::max(milliseconds, 100);
}

bool TCustomMediaConverter::HasEncoder(const std::string& name) {
  // The encoder is looked up only once the libraries are loaded.
  return medialib::LibrariesLoaded() && ml::avcodec_find_encoder_by_name(name.c_str());
}

void TCustomMediaConverter::UnassignEvents() {
  // Waits for an OnLog, OnProgress or OnTerminate delivery in progress; the hook events are not
  // delivered under this lock.
  std::lock_guard<TComponentLock> guard(lock_);
  OnBeforeHook = nullptr;
  OnCustomHook = nullptr;
  OnLog = nullptr;
  OnProgress = nullptr;
  OnTerminate = nullptr;
}

void TCustomMediaConverter::ApplyInputRecord(TFFmpeg& task, const std::string& fileName,
                                             TInputOptions* options) {
  // Without a record the task gets default input options.
  if (!options) {
    InitInputOptions(task.InputOptions);
    return;
  }
  // The file name is written back into the caller's record before the copy.
  if (options->FileName.empty()) options->FileName = fileName;
  task.InputOptions = *options;
  component::ApplyExtOptions(task, options->ExtOptions);
  component::ApplyInputFields(task, *options);
}

void TCustomMediaConverter::ApplyOutputRecord(TFFmpeg& task, const std::string& fileName,
                                              TOutputOptions* options) {
  if (!options) {
    InitOutputOptions(task.OutputOptions);
    return;
  }
  if (options->FileName.empty()) options->FileName = fileName;
  task.OutputOptions = *options;
  component::ApplyExtOptions(task, options->ExtOptions);
  component::ApplyOutputFields(task, *options);
  // Order: extension options, the record's fields, the target preset, then the hook mode.
  component::ApplyTargetPreset(task, *options);
  InstallHookMode(task, *options);
}

void TCustomMediaConverter::InstallHookMode(TFFmpeg& task, const TOutputOptions& options) {
  // A custom hook wins over a before hook; hook ranges apply only when neither is set.
  if (options.CustomHook) {
    task.CustomHookHandler = [this](TCustomFFmpeg* sender, TBitmap* bitmap, int frame, int64_t pts,
                                    bool& update, bool& stop) {
      DeliverCustomHook(sender, bitmap, frame, pts, update, stop);
    };
  } else if (options.BeforeHook) {
    task.BeforeHookHandler = [this](TCustomFFmpeg* sender, int64_t pts, THookAction& action) {
      DeliverBeforeHook(sender, pts, action);
    };
  } else {
    task.SetHookRanges(component::ParseHookRanges(options.HookRanges));
  }
}

void TCustomMediaConverter::InstallTaskHandlers(TFFmpeg& task) {
  // The handlers capture this, which is why Close frees the tasks before the object goes.
  task.LogHandler = [this](TCustomFFmpeg* sender, int level, const std::string& message) {
    DeliverLog(sender, level, message);
  };
  task.ProgressHandler = [this](TCustomFFmpeg* sender, int frame, int fps, int duration,
                                float quality, float bitRate, int64_t size, int total) {
    DeliverProgress(sender, frame, fps, duration, quality, bitRate, size, total);
  };
  task.TerminateHandler = [this](TCustomFFmpeg* sender) { DeliverTerminate(sender); };
}

int TCustomMediaConverter::AddInputFile(const std::string& fileName, TInputOptions* options) {
  // Frees tasks deferred by an earlier removal before adding a new one.
  FreeRetired();
  if (!medialib::LibrariesLoaded()) {
    lastError_ = "LibAVCodec not loaded.";
    return -1;
  }
  // Owned by unique_ptr, so every failure path frees the task on return.
  auto task = std::make_unique<TFFmpeg>();
  try {
    task->PrepareTask();
    task->SetVerbosity(logLevel_ - 1);
    ApplyInputRecord(*task, fileName, options);
    if (!task->OpenInputFile(fileName)) {
      lastError_ = task->LastError;
      return -1;
    }
  } catch (const std::exception& e) {
    lastError_ = e.what();
    return -1;
  }
  // Handlers are installed only after the file opened, so a failed add raises no events.
  InstallTaskHandlers(*task);
  return Tasks.Add(std::move(task));
}

bool TCustomMediaConverter::SetOutputFile(int index, const std::string& fileName,
                                          TOutputOptions* options) {
  // Items throws std::out_of_range for a bad index; exceptions from applying the record or opening
  // the output become LastError.
  TFFmpeg* task = Tasks.Items(index);
  try {
    ApplyOutputRecord(*task, fileName, options);
    if (task->OpenOutputFile(fileName)) return true;
    lastError_ = task->LastError;
  } catch (const std::exception& e) {
    lastError_ = e.what();
  }
  return false;
}

void TCustomMediaConverter::RemoveTask(int index) {
  std::vector<std::unique_ptr<TFFmpeg>> removed;
  // Wrapped in a one-element list to share Retire's deferral rules.
  removed.push_back(Tasks.Extract(index));
  Retire(std::move(removed));
}

void TCustomMediaConverter::ClearTasks() {
  {
    std::lock_guard<TComponentLock> guard(lock_);
    parallelCount_ = 0;
    // A new batch number makes timers posted for the old batch recognisable by TimerStart.
    ++batch_;
  }
  lastError_.clear();
  Retire(Tasks.ExtractAll());
}

// Freeing a task joins its worker, so it must wait when the calling thread holds the lock (it is
// inside an event) or is itself the worker of a running task in the list, which would otherwise
// wait for itself.
bool TCustomMediaConverter::MustDefer(const std::vector<std::unique_ptr<TFFmpeg>>& tasks) const {
  if (lock_.HeldByCurrentThread()) return true;
  const int32_t self = CurrentThreadId();
  return std::any_of(tasks.begin(), tasks.end(),
                     [self](const auto& task) { return task->Running && task->ThreadId == self; });
}

void TCustomMediaConverter::Retire(std::vector<std::unique_ptr<TFFmpeg>> tasks) {
  if (!MustDefer(tasks)) {
    tasks.clear();  // each engine stops its run and waits for its worker
    FreeRetired();
    return;
  }
  std::lock_guard<std::mutex> guard(retiredLock_);
  for (auto& task : tasks) {
    // Deferred tasks are asked to stop now and are freed later by FreeRetired.
    task->RequestStop();
    retired_.push_back(std::move(task));
  }
}

void TCustomMediaConverter::FreeRetired() {
  // Inside an event nothing is freed; the retired list stays for a later call.
  if (lock_.HeldByCurrentThread()) return;
  std::vector<std::unique_ptr<TFFmpeg>> tasks;
  {
    std::lock_guard<std::mutex> guard(retiredLock_);
    tasks.swap(retired_);
  }
  // Tasks still on the calling thread's stack go back into the retired list, appended after any
  // retired meanwhile.
  if (!MustDefer(tasks)) return;  // they are freed on leaving, outside any event
  std::lock_guard<std::mutex> guard(retiredLock_);
  for (auto& task : tasks) retired_.push_back(std::move(task));
}

void TCustomMediaConverter::RouteLogLine(int32_t threadId, int level, const std::string& line) {
  // The line is attributed to the task whose worker thread logged it; no match gives index -1.
  DeliverLog(Tasks.FindByThreadId(threadId), level, line);
}

void TCustomMediaConverter::DeliverBeforeHook(TCustomFFmpeg* Sender, int64_t APTS,
                                              THookAction& AHookAction) {
  if (OnBeforeHook) OnBeforeHook(TaskIndex(Sender), APTS, AHookAction);
}

void TCustomMediaConverter::DeliverCustomHook(TCustomFFmpeg* Sender, TBitmap* ABitmap,
                                              int AFrameNumber, int64_t APTS, bool& AUpdate,
                                              bool& AStopHook) {
  if (OnCustomHook)
    OnCustomHook(TaskIndex(Sender), ABitmap, AFrameNumber, APTS, AUpdate, AStopHook);
  else
    AUpdate = false;  // nothing drew: the picture need not go through RGB and back
}

void TCustomMediaConverter::DeliverLog(TCustomFFmpeg* Sender, int ALevel, const std::string& AMsg) {
  // The recursive lock lets a handler on this thread call operations that take the lock again,
  // such as StopConvert.
  std::lock_guard<TComponentLock> guard(lock_);
  if (OnLog) OnLog(TaskIndex(Sender), ToLogLevel(ALevel), AMsg);
}

void TCustomMediaConverter::DeliverProgress(TCustomFFmpeg* Sender, int AFrameNumber, int AFPS,
                                            int ACurrentDuration, float AQuality, float ABitRate,
                                            int64_t ACurrentSize, int ATotalOutputDuration) {
  std::lock_guard<TComponentLock> guard(lock_);
  if (OnProgress)
    OnProgress(TaskIndex(Sender), AFrameNumber, AFPS, ACurrentDuration, AQuality, ABitRate,
               ACurrentSize, ATotalOutputDuration);
}
