// --shard K/N: one of N parts of a convert run's files, so that N runs (for
// example the tasks of a Slurm job array) share a batch without a scheduler
// of their own. The split depends only on the files, never on the order in
// which they were named or on what exists, so every part is told the same
// way by every run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ConvertInputs.h"

namespace cli {

struct TShard {
  int Index = 1;  // K, from 1
  int Count = 1;  // N
};

// Reads an environment variable; nullptr when it is not set.
using TEnvironment = std::function<const char*(const char* name)>;

// "K/N" with 1 <= K <= N, or "auto": K and N of this task of a Slurm job
// array (SLURM_ARRAY_TASK_ID with SLURM_ARRAY_TASK_MIN, _STEP, and
// SLURM_ARRAY_TASK_COUNT or _MAX). False with a message for a person.
bool ParseShard(const std::string& text, const TEnvironment& environment, TShard& shard,
                std::string& error);

// The files of part K, in the order given. Files whose outputs would share a
// name (the same name without extension in the same output folder) always
// fall into one part, so two parts never write the same output; the groups of
// such files, sorted by path, are dealt out to the parts in turn.
std::vector<TInputFile> ShardFiles(const std::vector<TInputFile>& files, const TShard& shard);

}  // namespace cli
