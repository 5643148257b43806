/*
 * Writes plain-file outputs under a hidden part file beside the target, then gives that file the
 * target's name when the run finishes. OpenOutputIo first removes part files left in the folder by
 * dead processes of this host. It then creates a fresh part file exclusively, trying up to 100
 * names from PartFilePath, and points oc->url at it; if any step fails, it opens the requested URL
 * directly instead. CommitPartFile later syncs and renames the part file, or deletes it when it
 * holds no bytes. PartFilePath and PartOwner must agree on the name layout, because leftovers are
 * recognised only by parsing their names back.
 */
#include "PartFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "Format.h"
#include "MediaLib.h"
#include "OutputSafety.h"

namespace engine {

namespace {

constexpr std::string_view kFilePrefix = "file:";

// Host names hold letters, digits, dots and hyphens; anything else (and "@")
// would make the part file's name ambiguous.
std::string HostName() {
  char buffer[256] = {};
  // One byte is held back so the name stays terminated even if gethostname truncates it. For
  // example, "a@b" becomes "a_b".
  if (gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == 0) return "localhost";
  std::string host(buffer);
  for (char& c : host)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) c = '_';
  return host;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The process id of a part file's name when the part file was made on this
// host, else 0.
pid_t PartOwner(std::string_view name, const std::string& host) {
  if (name.size() < 2 || name[0] != '.' || !EndsWith(name, kPartSuffix)) return 0;
  name.remove_suffix(std::string_view(kPartSuffix).size());
  const size_t at = name.rfind('@');
  if (at == std::string_view::npos || name.substr(at + 1) != host) return 0;
  name = name.substr(0, at);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return 0;
  std::string_view token = name.substr(dot + 1);
  token = token.substr(0, token.find('-'));
  if (token.empty() || token.size() > 9) return 0;
  pid_t pid = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

bool ProcessGone(pid_t pid) {
  // Signal 0 only probes for the process. ESRCH means there is no such process, whereas EPERM
  // (alive, but owned by another user) does not count as gone. A pid of 0 and this process itself
  // are never treated as gone.
  return pid > 0 && pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // For example, "x.mp4" gives ".", "/x.mp4" gives "/", and "a/b/x.mp4" gives "a/b".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A name nobody has, or a plain file: what a part file may stand in for.
bool TakesAPartFile(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link is written directly. A name that does not
  // exist (ENOENT) still qualifies.
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode);
}

bool CreateExclusive(const std::string& path) {
  // O_EXCL makes creation fail when the name already exists, so two runs can never share one part
  // file.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Makes a new, empty part file for `path`; its path, or empty.
std::string CreatePartFile(const std::string& path) {
  constexpr int kTries = 100;
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    const std::string part = PartFilePath(path, attempt);
    if (CreateExclusive(part)) return part;
    // errno still holds the error from open here. Only a name clash moves on to the next attempt.
    if (errno != EEXIST) return "";
  }
  return "";
}

void SyncFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  // Flushes the data before the rename. A failure to open or sync the file is ignored.
  fsync(fd);
  close(fd);
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

std::string PartFilePath(const std::string& path, int attempt) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string owner = std::to_string(getpid());
  if (attempt > 1) owner += "-" + std::to_string(attempt);
  return folder + "." + name + "." + owner + "@" + HostName() + kPartSuffix;
}

int RemoveLeftoverParts(const std::string& folder) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return 0;
  const std::string host = HostName();
  int removed = 0;
  while (const dirent* entry = readdir(dir.get())) {
    // Entries such as "." and "..", part files of other hosts, and part files of live processes
    // have no dead owner and are skipped. Only removals that succeed are counted.
    if (!ProcessGone(PartOwner(entry->d_name, host))) continue;
    if (RemoveRegularFile(folder + "/" + entry->d_name)) ++removed;
  }
  return removed;
}

bool OpenOutputIo(AVFormatContext* oc, const std::string& url, std::string& part) {
  part.clear();
  std::string path;
  // A part file is used only when the URL names a plain file whose target is either missing or a
  // regular file.
  if (PlainFilePath(url.c_str(), path) && !path.empty() && TakesAPartFile(path)) {
    RemoveLeftoverParts(FolderOf(path));
    part = CreatePartFile(path);
    const std::string partUrl = std::string(kFilePrefix) + part;
    if (!part.empty() && ml::avio_open(&oc->pb, partUrl.c_str(), AVIO_FLAG_WRITE) >= 0) {
      // The format's url is replaced with the part file's "file:" URL. If that copy fails, the
      // part file is closed and removed, and the requested URL is opened instead.
      ml::av_free(oc->url);
      oc->url = ml::av_strdup(partUrl.c_str());
      if (oc->url) return true;
      ml::avio_closep(&oc->pb);
    }
    if (!part.empty()) RemoveRegularFile(part);
    part.clear();
  }
  return ml::avio_open(&oc->pb, url.c_str(), AVIO_FLAG_WRITE) >= 0;
}

bool CommitPartFile(const std::string& part, const std::string& url, std::string& error) {
  struct stat info {};
  // A part file with no bytes is dropped, and any existing file under the target name is left
  // untouched.
  if (stat(part.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
    RemoveRegularFile(part);
    return true;
  }
  std::string path;
  if (!PlainFilePath(url.c_str(), path)) path = url;
  SyncFile(part);
  // rename replaces the target in one step and stays within the folder where the part file was
  // created.
  if (rename(part.c_str(), path.c_str()) == 0) return true;
  error = Format("Could not name the finished output '%s': %s", url.c_str(), std::strerror(errno));
  RemoveRegularFile(part);
  return false;
}

}  // namespace engine
