/*
 * Parses a --shard value and picks the files that belong to one shard. The value is either "K/N"
 * or "auto"; for "auto", K and N come from the Slurm array variables through the supplied
 * environment reader. ShardFiles gives each file a key made of its relative folder and its name
 * without extension. It ranks the distinct keys in sorted order and deals the ranks out to the
 * shards in turn, so which shard a file lands in depends only on the set of keys. The shard's
 * Count must be at least 1, and ParseShard only ever produces values from 1 to 1000000.
 */
#include "Shard.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>

namespace cli {

namespace {

// The whole text must be consumed, so "" and "3x" fail, and so does " 3", because from_chars skips
// no whitespace. A leading '-' still parses, so callers check the sign.
bool ParseCount(const std::string& text, long& value) {
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, value);
  return !text.empty() && failure == std::errc() && stop == end;
}

// A negative fallback marks the variable as required, so leaving it unset is an error. A set value
// that is not a non-negative number is an error whatever the fallback.
bool ReadVariable(const TEnvironment& environment, const char* name, long fallback, long& value,
                  std::string& error) {
  const char* text = environment(name);
  if (!text) {
    if (fallback >= 0) {
      value = fallback;
      return true;
    }
    error = std::string("--shard auto: ") + name + " is not set (not a task of a Slurm job array)";
    return false;
  }
  if (ParseCount(text, value) && value >= 0) return true;
  error = std::string("--shard auto: ") + name + " is \"" + text + "\", not a number";
  return false;
}

// Example: MIN=1, STEP=2, MAX=9 and no COUNT give count (9-1)/2+1 = 5. Then ID=5 gives index
// (5-1)/2+1 = 3, so the shard is 3/5.
bool SlurmShard(const TEnvironment& environment, TShard& shard, std::string& error) {
  long id = 0, low = 0, step = 1, high = 0, count = 0;
  if (!ReadVariable(environment, "SLURM_ARRAY_TASK_ID", -1, id, error) ||
      !ReadVariable(environment, "SLURM_ARRAY_TASK_MIN", 0, low, error) ||
      !ReadVariable(environment, "SLURM_ARRAY_TASK_STEP", 1, step, error))
    return false;
  // A step of 0 would otherwise divide by zero in the count and index arithmetic below.
  if (step < 1) step = 1;
  // COUNT, when set, takes precedence over MAX.
  if (environment("SLURM_ARRAY_TASK_COUNT")) {
    if (!ReadVariable(environment, "SLURM_ARRAY_TASK_COUNT", -1, count, error)) return false;
  } else {
    if (!ReadVariable(environment, "SLURM_ARRAY_TASK_MAX", -1, high, error)) return false;
    count = high < low ? 0 : (high - low) / step + 1;
  }
  // An id below MIN maps to 0, which is rejected below. An id between steps rounds down: 4 with
  // MIN 1 and STEP 2 gives (4-1)/2+1 = 2.
  const long index = id < low ? 0 : (id - low) / step + 1;
  // The cap keeps index and count within int for the casts that follow.
  if (count < 1 || index < 1 || index > count || count > 1000000) {
    error = "--shard auto: task " + std::to_string(id) + " is not one of " + std::to_string(count) +
            " tasks of the array";
    return false;
  }
  shard = {static_cast<int>(index), static_cast<int>(count)};
  return true;
}

// The output folder and name without extension that a file's output takes.
std::string OutputKey(const TInputFile& file) {
  // Only the stem is kept, so "a.mov" and "a.mp4" in one folder share a key.
  const std::filesystem::path path(file.Path);
  return (std::filesystem::path(file.RelativeFolder) / path.stem()).string();
}

}  // namespace

bool ParseShard(const std::string& text, const TEnvironment& environment, TShard& shard,
                std::string& error) {
  if (text == "auto") return SlurmShard(environment, shard, error);
  const size_t slash = text.find('/');
  long index = 0, count = 0;
  if (slash != std::string::npos && ParseCount(text.substr(0, slash), index) &&
      ParseCount(text.substr(slash + 1), count) && count >= 1 && count <= 1000000 && index >= 1 &&
      index <= count) {
    shard = {static_cast<int>(index), static_cast<int>(count)};
    return true;
  }
  error = "--shard takes K/N with 1 <= K <= N, or auto, not \"" + text + "\"";
  return false;
}

std::vector<TInputFile> ShardFiles(const std::vector<TInputFile>& files, const TShard& shard) {
  // The map drops duplicate keys and orders the rest, so each group's rank is its 0-based position
  // among the sorted keys.
  std::map<std::string, int> groups;  // sorted by key
  for (const TInputFile& file : files) groups.emplace(OutputKey(file), 0);
  int rank = 0;
  for (auto& group : groups) group.second = rank++;
  std::vector<TInputFile> part;
  for (const TInputFile& file : files)
    if (groups.at(OutputKey(file)) % shard.Count == shard.Index - 1) part.push_back(file);
  return part;
}

}  // namespace cli
