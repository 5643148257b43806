/*
 * Routes the media libraries' log output to every registered converter component. A process-wide
 * registry holds the registered converters and, per logging thread, the text of a line not yet
 * ended. LibraryLog, installed as the libraries' callback, filters by level, formats the message,
 * joins it to its thread's pending text and hands out only complete lines, each to every converter
 * still registered. Unregistering the last converter puts the library's default callback back, and
 * ClearPendingLines drops all unfinished text.
 */
#include "LogRouting.h"

#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <mutex>

#include "MediaConverter.h"
#include "MediaLib.h"

namespace component {

namespace {

// The formatting buffer; longer messages are formatted again on the heap and
// delivered whole.
constexpr size_t kLineBufferSize = 2048;

// lock guards the converter list and spans a whole delivery, so Register and Unregister wait for
// it; pendingLock guards only the pending text and is held briefly.
struct Registry {
  std::recursive_mutex lock;  // a handler that logs re-enters on its own thread
  std::vector<TCustomMediaConverter*> converters;
  std::mutex pendingLock;
  TLogList pending;
};

Registry& TheRegistry() {
  // Built on first use; static local initialisation is thread-safe.
  static Registry registry;
  return registry;
}

std::string FormatMessage(const char* format, va_list args) {
  char buffer[kLineBufferSize];
  va_list copy;
  // The first pass consumes a va_list, so it works on a copy and the original args stay usable for
  // the second pass.
  va_copy(copy, args);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, copy);
  va_end(copy);
  if (length < 0) return {};
  // A 3000-character message gives length 3000, not below 2048, so a 3000-character string is
  // formatted with room for 3001 to hold the terminator.
  if (static_cast<size_t>(length) < sizeof buffer) return std::string(buffer, length);
  std::string text(static_cast<size_t>(length), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

// "[class name @ ADDRESS]" for an object that has a class description; the
// address is the class description's, in upper-case hex of at least 8 digits.
std::string ClassHead(void* object) {
  if (!object) return {};
  // Treats the object's first member as a pointer to its class description, as the libraries'
  // logging contexts do.
  const AVClass* avClass = *static_cast<const AVClass**>(object);
  if (!avClass) return {};
  const char* name = avClass->class_name;
  char head[256];
  // A class description at address 0x1a2b prints as 00001A2B.
  std::snprintf(head, sizeof head, "[%s @ %08" PRIXPTR "]", name ? name : "",
                reinterpret_cast<uintptr_t>(avClass));
  return head;
}

}  // namespace

void TLogRouter::Register(TCustomMediaConverter* converter) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  registry.converters.push_back(converter);
}

void TLogRouter::Unregister(TCustomMediaConverter* converter) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  // Removes every occurrence of the converter.
  std::erase(registry.converters, converter);
  // The reset is made only when the libraries are loaded, since it calls into them.
  if (registry.converters.empty() && medialib::LibrariesLoaded())
    ml::av_log_set_callback(ml::av_log_default_callback);
}

void TLogRouter::InstallCallback() {
  ml::av_log_set_callback(&TLogRouter::LibraryLog);
}

void TLogRouter::ClearPendingLines() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.pendingLock);
  registry.pending.Clear();
}

void TLogRouter::LibraryLog(void* object, int level, const char* format, va_list args) {
  const int engineLevel = medialib::ToEngineLogLevel(level);
  // Messages above the level the engine keeps are dropped before any lock is taken or text
  // formatted.
  if (engineLevel > medialib::CachedLogLevel()) return;
  Registry& registry = TheRegistry();
  std::lock_guard<std::recursive_mutex> guard(registry.lock);
  const int32_t threadId = static_cast<int32_t>(gettid());
  const std::string message = FormatMessage(format, args);
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> pendingGuard(registry.pendingLock);
    // The class head is used only when the thread has no pending text, so it starts a new line:
    // "a" then "b\n" give one line, the head followed by "ab".
    lines = registry.pending.TakeLines(threadId, ClassHead(object), message);
  }
  // A handler may add or remove components: deliver to a copy of the list.
  const std::vector<TCustomMediaConverter*> converters = registry.converters;
  // Each line goes only to converters still in the live list, so one removed by an earlier handler
  // is skipped.
  for (const std::string& line : lines)
    for (TCustomMediaConverter* converter : converters)
      if (std::find(registry.converters.begin(), registry.converters.end(), converter) !=
          registry.converters.end())
        converter->RouteLogLine(threadId, engineLevel, line);
}

// Requires at least one item, which Clear keeps. The first item is taken by whichever thread logs
// while it is unclaimed (ThreadId 0); other threads get items inserted after it.
TLogItem& TLogList::ItemFor(int32_t threadId) {
  TLogItem& first = items_.front();
  if (first.ThreadId == 0 || first.ThreadId == threadId) {
    first.ThreadId = threadId;
    return first;
  }
  for (TLogItem& item : items_)
    if (item.ThreadId == threadId) return item;
  return *items_.insert(items_.begin() + 1, TLogItem{threadId, {}});
}

std::vector<std::string> TLogList::TakeLines(int32_t threadId, const std::string& head,
                                             const std::string& text) {
  TLogItem& item = ItemFor(threadId);
  // Pending "ab" with text "c\nd" gives lines "abc" and pending "d".
  std::string rest = item.Pending.empty() ? head + text : item.Pending + text;
  std::vector<std::string> lines;
  for (size_t feed = rest.find('\n'); feed != std::string::npos; feed = rest.find('\n')) {
    lines.push_back(rest.substr(0, feed));
    rest.erase(0, feed + 1);
  }
  item.Pending = std::move(rest);
  return lines;
}

// Leaves a single unclaimed item for the next thread to take.
void TLogList::Clear() {
  items_.assign(1, TLogItem{});
}

}  // namespace component
