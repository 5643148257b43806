// An output file is written under a hidden name of its own beside the name
// asked for, and takes that name only once the run has finished it (also a
// stopped run, whose file is finished and closed). A failed or killed run
// therefore never leaves a half-written file under the name asked for, where
// a later run would take it for a finished one.
//
// The hidden name is ".<name>.<pid>@<host>.reelshift-part" (a second file of
// one process for the same name gets "<pid>-2", and so on): the process and
// host tell a part file of a run still going on from one a killed run left.
// Outputs that are no plain files (devices, pipes, links, other protocols)
// are written directly, as before.
#pragma once

#include <string>

struct AVFormatContext;

namespace engine {

inline constexpr const char* kPartSuffix = ".reelshift-part";

// The hidden name of the output `path` for this process, on its nth try.
std::string PartFilePath(const std::string& path, int attempt);

// Opens the output's file for writing: under a new part file when `url`
// names a plain file (or none yet), with oc->url then naming the part file,
// else under `url` itself. Part files that dead processes of this host left in
// the folder are removed first. `part` receives the part file's path, or is
// empty when the file is written directly. False when the file cannot be
// opened.
bool OpenOutputIo(AVFormatContext* oc, const std::string& url, std::string& part);

// Removes the part files in `folder` that processes of this host which no
// longer run have left; returns how many.
int RemoveLeftoverParts(const std::string& folder);

// Gives a finished part file the name asked for (a part file that holds no
// byte is removed instead, leaving whatever has that name alone). False with
// the reason when the name cannot be given; the part file is removed then.
bool CommitPartFile(const std::string& part, const std::string& url, std::string& error);

}  // namespace engine
