// The engine's worker threads and thread priorities.
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <future>

#include "FFmpeg.h"

namespace {

int32_t CurrentThreadId() { return static_cast<int32_t>(gettid()); }

// Changes the scheduling of thread `tid`: idle class, or nice 15 or 5 through setpriority, which
// on Linux applies to that one thread. tpNormal changes nothing, so it does not undo an earlier
// lowering, and failures are ignored.
void ApplyPriorityTo(pid_t tid, TThreadPriority priority) {
  switch (priority) {
    case tpIdle: {
      sched_param param{};
      sched_setscheduler(tid, SCHED_IDLE, &param);
      break;
    }
    case tpLowest:
      setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 15);
      break;
    case tpLower:
      setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 5);
      break;
    case tpNormal:
      break;
  }
}

}  // namespace

void ApplyThreadPriority(TThreadPriority priority) { ApplyPriorityTo(gettid(), priority); }

// Blocks until the new thread reports its kernel id through the promise, so threadId_ is set
// before the constructor returns and SetPriority works at once. The thread then waits at the gate
// while suspended_ is set, and runs body only for a non-null engine.
TFFmpegThread::TFFmpegThread(TCustomFFmpeg* engine, std::function<void()> body) : engine_(engine) {
  std::promise<int32_t> started;
  std::future<int32_t> id = started.get_future();
  thread_ = std::thread([this, body = std::move(body), started = std::move(started)]() mutable {
    started.set_value(CurrentThreadId());
    WaitWhileSuspended();
    if (engine_) body();
  });
  threadId_ = id.get();
}

// Joining from the thread itself would throw, so a thread destroying its own object detaches
// instead.
TFFmpegThread::~TFFmpegThread() {
  if (thread_.joinable()) {
    if (IsCurrentThread())
      thread_.detach();
    else
      thread_.join();
  }
}

void TFFmpegThread::Resume() {
  {
    std::lock_guard<std::mutex> lock(gateLock_);
    suspended_ = false;
  }
  // Notified after the lock is released; waiters recheck suspended_ under the lock.
  gate_.notify_all();
}

// Takes effect only at WaitWhileSuspended, which the thread's lambda calls once, before body.
void TFFmpegThread::Suspend() {
  std::lock_guard<std::mutex> lock(gateLock_);
  suspended_ = true;
}

bool TFFmpegThread::Suspended() const {
  std::lock_guard<std::mutex> lock(gateLock_);
  return suspended_;
}

void TFFmpegThread::WaitWhileSuspended() {
  std::unique_lock<std::mutex> lock(gateLock_);
  gate_.wait(lock, [this] { return !suspended_; });
}

void TFFmpegThread::SetPriority(TThreadPriority priority) { ApplyPriorityTo(threadId_, priority); }

void TFFmpegThread::Join() {
  if (thread_.joinable() && !IsCurrentThread()) thread_.join();
}

void TFFmpegThread::Detach() {
  if (thread_.joinable()) thread_.detach();
}

TDoTerminateThread::TDoTerminateThread(TCustomFFmpeg* engine) {
  thread_ = std::thread([engine] {
    ApplyThreadPriority(tpIdle);
    if (engine) engine->DeliverTermination();
  });
}

TDoTerminateThread::~TDoTerminateThread() {
  if (thread_.joinable()) {
    if (IsCurrentThread())
      thread_.detach();
    else
      thread_.join();
  }
}

void TDoTerminateThread::Join() {
  if (thread_.joinable() && !IsCurrentThread()) thread_.join();
}

void TDoTerminateThread::Detach() {
  if (thread_.joinable()) thread_.detach();
}
