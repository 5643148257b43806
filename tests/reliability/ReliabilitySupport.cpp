/*
 * Helpers for the reliability tests: they make clips and a corpus of damaged inputs, run the
 * command-line program as a child, read what it prints, and measure files and the running process.
 * RunCli forks a child whose stdout and stderr go to two pipes; the child runs the InChild hook
 * and then execs the program. In the parent, Collect polls both pipes until each reaches end of
 * file, hands stdout lines to OnLine and calls OnTick on every pass. FileEnds and LogTerminations
 * then turn the printed output and the log into per-file ends. For root, CanRunUnprivileged checks
 * whether a switch to kNobody would still let the programs start, and BecomeUnprivileged makes
 * that switch.
 */
#include "ReliabilitySupport.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "FixtureMaker.h"
#include "MediaInspect.h"
#include "TestSupport.h"

namespace reliability {

namespace {

namespace fs = std::filesystem;

// The user and group id that BecomeUnprivileged and CanRunUnprivileged switch to.
constexpr uid_t kNobody = 65534;
constexpr const char* kRealVideo = "rv10-ac3-560x320-5s.rmvb";
constexpr const char* kRealAudio = "ac3-audio-only-0.8s.rm";

// One way to damage a copy: a Fraction above 0 truncates, otherwise Where places a run of noise.
struct TDamage {
  const char* Suffix;
  double Fraction;  // truncations; 0 for noise
  int Where;        // noise: 0 start, 1 middle, 2 end
};
// Seven damages, so AddDamagedCopies adds seven files for each source: four truncations and noise
// at three places.
constexpr TDamage kDamages[] = {
    {"cut1", 0.01, 0},     {"cut10", 0.10, 0},     {"cut50", 0.50, 0},  {"cut99", 0.99, 0},
    {"noise-start", 0, 0}, {"noise-middle", 0, 1}, {"noise-end", 0, 2},
};
constexpr int kNoiseBytes = 300;

// Noise offsets are 0, half the size (5000 for a 10000-byte file) and -kNoiseBytes for the end
// case; the end case hands NoisyCopy a negative offset.
bool Damage(const std::string& from, const std::string& to, const TDamage& damage) {
  if (damage.Fraction > 0) return fixtures::TruncatedCopy(from, to, damage.Fraction);
  const int64_t size = testsupport::FileSize(from);
  const int64_t offsets[] = {0, size / 2, -kNoiseBytes};
  return fixtures::NoisyCopy(from, to, offsets[damage.Where], kNoiseBytes);
}

// Each copy is named stem-suffix.rm and expects Either, because a damaged file may still convert
// or may fail; Either accepts Done or Fail, but not Abort.
void AddDamagedCopies(const std::string& folder, const std::string& source, const std::string& stem,
                      std::vector<TBadInput>& corpus) {
  for (const TDamage& damage : kDamages) {
    const std::string name = stem + "-" + damage.Suffix + ".rm";
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(Damage(source, path, damage)) << path;
    corpus.push_back({name, path, TEnd::Either});
  }
}

// The pointers point into words, so words must outlive the result and must not be resized; the
// trailing nullptr ends the list as exec requires.
std::vector<char*> Argv(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

// Hands every complete line to OnLine; keeps the unfinished rest.
void SplitLines(std::string& pending, const TRunOptions& options) {
  size_t end;
  while ((end = pending.find('\n')) != std::string::npos) {
    if (options.OnLine) options.OnLine(pending.substr(0, end));
    // A line with no newline yet stays in pending until a later chunk completes it.
    pending.erase(0, end + 1);
  }
}

// Runs until both pipes close. On each pass it checks the timeout, which is scaled by kSlowdown
// and kills the child only once, then polls for up to 5 ms and reads at most 4096 bytes from each
// ready pipe. OnTick runs on every pass, even when nothing came, which makes it a rough 5 ms
// sampling clock.
void Collect(pid_t pid, int outFd, int errFd, const TRunOptions& options, TRunResult& run) {
  const auto started = std::chrono::steady_clock::now();
  std::vector<pollfd> fds = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string pending;
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (seconds > options.TimeoutSeconds * kSlowdown && !run.TimedOut) {
      run.TimedOut = true;
      kill(pid, SIGKILL);
    }
    // An interrupted poll just loops again; any other poll failure stops the collection.
    if (poll(fds.data(), fds.size(), 5) < 0 && errno != EINTR) break;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      // End of file or a read error: poll ignores negative descriptors, so setting -1 takes the
      // pipe out of the loop.
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        continue;
      }
      (i == 0 ? run.Out : run.Err).append(buffer, n);
      // Only stdout feeds OnLine; stderr is only kept in run.Err.
      if (i == 0) pending.append(buffer, n);
    }
    SplitLines(pending, options);
    if (options.OnTick) options.OnTick(pid);
  }
}

}  // namespace

// Makes an rm clip at 10 frames per second. A failure is recorded as a non-fatal expectation and
// the path is still returned.
std::string MakeClip(const std::string& path, double seconds, int width, int height) {
  fixtures::FixtureSpec spec;
  spec.path = path;
  spec.width = width;
  spec.height = height;
  spec.format = "rm";
  spec.fpsNum = 10;
  spec.seconds = seconds;
  std::string error;
  EXPECT_TRUE(fixtures::MakeFixture(spec, &error)) << error;
  return path;
}

// Builds a name exactly bytes bytes long in UTF-8: whole words with a hyphen are added while they
// fit, then 'x' pads the rest. For bytes 20 and ".rm", "Ärger-" (7), "über-" (6) and "Öl-" (4)
// make 17, "漢字-" (7) no longer fits, and no 'x' is needed.
std::string LongNonAsciiName(size_t bytes, const std::string& extension) {
  static const std::string kWords[] = {"Ärger", "über", "Öl", "漢字", "ñandú", "Ωμέγα"};
  std::string name;
  for (size_t i = 0;; ++i) {
    const std::string word = kWords[i % std::size(kWords)] + "-";
    if (name.size() + word.size() + extension.size() > bytes) break;
    name += word;
  }
  name.append(bytes - extension.size() - name.size(), 'x');
  return name + extension;
}

// Each entry carries its expected end. withReal adds damaged copies of two stored samples and a
// stored pointer.ram; permissionsHold decides what the unreadable copy must end as.
std::vector<TBadInput> MakeBadInputCorpus(const std::string& folder, bool withReal,
                                          bool permissionsHold) {
  std::vector<TBadInput> corpus;
  const std::string clip = MakeClip(folder + "/source-clip.rm.bin", 2);
  AddDamagedCopies(folder, clip, "made", corpus);
  if (withReal) {
    AddDamagedCopies(folder, testsupport::MediaPath(kRealVideo), "real-video", corpus);
    AddDamagedCopies(folder, testsupport::MediaPath(kRealAudio), "real-audio", corpus);
    corpus.push_back({"pointer.ram", testsupport::MediaPath("pointer.ram"), TEnd::Fail});
  }
  const std::string empty = folder + "/empty.rm";
  fixtures::WriteTextFile(empty, "");
  corpus.push_back({"empty.rm", empty, TEnd::Fail});
  const std::string text = folder + "/notes.rm";
  fixtures::WriteTextFile(text, "These are notes about a film, not the film.\n");
  corpus.push_back({"notes.rm", text, TEnd::Fail});
  const std::string ram = folder + "/made.ram";
  fixtures::WriteTextFile(ram, "rtsp://media.example/clip.rm\nhttp://media.example/two.rm\n");
  corpus.push_back({"made.ram", ram, TEnd::Fail});
  const std::string locked = folder + "/unreadable.rm";
  fixtures::CopyFile(clip, locked);
  chmod(locked.c_str(), 0);
  // Root reads a mode-0 file anyway, so without permission bits the copy converts.
  corpus.push_back({"unreadable.rm", locked, permissionsHold ? TEnd::Fail : TEnd::Done});
  // The outputs of the first two are shorter than 255 bytes; the third's
  // would be 256 and cannot be made.
  const struct {
    size_t Bytes;
    const char* Extension;
    TEnd Expected;
  } longNames[] = {{250, ".rm", TEnd::Done}, {255, ".rmvb", TEnd::Done}, {255, ".rm", TEnd::Fail}};
  for (const auto& name : longNames) {
    const std::string path = folder + "/" + LongNonAsciiName(name.Bytes, name.Extension);
    fixtures::CopyFile(clip, path);
    corpus.push_back({"long " + std::to_string(name.Bytes) + name.Extension, path, name.Expected});
  }
  const std::string good = folder + "/zz-good.rm";
  fixtures::CopyFile(clip, good);
  corpus.push_back({"zz-good.rm", good, TEnd::Done});
  return corpus;
}

// A directory whose name has a media extension; create_directory does not fail when it already
// exists.
std::string MakeFolderNamedRmvb(const std::string& folder) {
  const std::string path = folder + "/x.rmvb";
  fs::create_directory(path);
  return path;
}

// Root passes permission bits, so only a nonzero effective uid makes them hold.
bool PermissionBitsHoldHere() {
  return geteuid() != 0;
}

// Only root can switch users. The check runs in a forked child because setuid cannot be undone;
// the child's exit status is the answer.
bool CanRunUnprivileged() {
  if (geteuid() != 0) return false;
  std::error_code failure;
  const std::string self = fs::read_symlink("/proc/self/exe", failure).string();
  if (failure) return false;
  // Switching is not enough: a build tree inside a folder only root may
  // enter (a clone in a fresh mktemp folder) leaves nobody unable to start
  // the programs.
  const pid_t pid = fork();
  if (pid == 0)
    _exit(setgid(kNobody) == 0 && setuid(kNobody) == 0 && access(REELSHIFT_CLI_PATH, X_OK) == 0 &&
                  access(self.c_str(), X_OK) == 0
              ? 0
              : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BecomeUnprivileged() {
  // Order matters: the supplementary groups and the gid can be changed only while still root, so
  // setuid comes last. Exit 126 keeps this failure apart from exec's 127.
  if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
}

// Runs the current test alone, as kNobody, in a fresh copy of this binary, with HOME and the XDG
// folders pointed at a temp folder that nobody owns; the rest of the environment is passed on. It
// returns true only if that run exits 0.
bool RerunThisTestUnprivileged() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::error_code failure;
  const std::string program = fs::read_symlink("/proc/self/exe", failure).string();
  if (!test || failure) return false;
  testsupport::TempDir home;
  if (chown(home.Path().c_str(), kNobody, kNobody) != 0) return false;
  chmod(home.Path().c_str(), 0700);
  std::vector<std::string> words = {
      program, std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
  std::vector<std::string> settings = {"HOME=" + home.Path(), "XDG_RUNTIME_DIR=" + home.Path(),
                                       "XDG_CACHE_HOME=" + home.Path() + "/cache"};
  for (char** entry = environ; *entry; ++entry) {
    const std::string setting = *entry;
    const std::string name = setting.substr(0, setting.find('='));
    if (name != "HOME" && name != "XDG_RUNTIME_DIR" && name != "XDG_CACHE_HOME")
      settings.push_back(setting);
  }
  std::vector<char*> argv = Argv(words), envp = Argv(settings);
  // Flushed so that what this process printed appears before the rerun's output.
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    BecomeUnprivileged();
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Adds every permission to the top folder and to the directories under it, and group and other
// read to each entry. Entries without owner read are skipped, so files made unreadable stay that
// way. Errors are ignored.
void OpenToEveryone(const std::string& folder) {
  std::error_code ignored;
  fs::permissions(folder, fs::perms::all, fs::perm_options::add, ignored);
  for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
    const fs::perms perms = entry.status(ignored).permissions();
    if ((perms & fs::perms::owner_read) == fs::perms::none) continue;  // meant to be unreadable
    fs::permissions(entry.path(), fs::perms::others_read | fs::perms::group_read,
                    fs::perm_options::add, ignored);
    if (entry.is_directory(ignored))
      fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add, ignored);
  }
}

// The hook runs after redirection and before exec, so whatever it sets, such as ids or limits,
// applies to the program. If a pipe or the fork fails, the result is returned untouched. A child
// killed by a signal, including the timeout's SIGKILL, gets Status -1.
TRunResult RunCli(const std::vector<std::string>& arguments, const TRunOptions& options) {
  std::vector<std::string> words = {REELSHIFT_CLI_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  TRunResult run;
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0) return run;
  if (pipe(errPipe) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return run;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    if (options.InChild) options.InChild();
    std::vector<char*> argv = Argv(words);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent must close its write ends, or the reads would never see end of file and Collect
  // would not return.
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    return run;
  }
  Collect(pid, outPipe[0], errPipe[0], options, run);
  int status = 0;
  waitpid(pid, &status, 0);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string Show(const TRunResult& run) {
  return "status " + std::to_string(run.Status) + (run.TimedOut ? " (killed: too slow)" : "") +
         "\nout:\n" + run.Out + "\nerr:\n" + run.Err;
}

// "Sanitizer" matches the report headers of the sanitizers; "runtime error:" matches
// undefined-behavior reports.
bool NoSanitizerReport(const TRunResult& run) {
  for (const std::string* text : {&run.Out, &run.Err})
    if (text->find("Sanitizer") != std::string::npos ||
        text->find("runtime error:") != std::string::npos)
      return false;
  return true;
}

// A start line "[n/total] input -> output" records the paths. A later "[n...] output: status" line
// counts only when it names that output and is a termination. Each repeat raises Ends and the last
// status wins, so "[2/3] /o/b.avi: Done" gives file 2 Status Done and Ends 1.
std::map<int, TFileEnd> FileEnds(const std::string& out) {
  static const std::regex kStart(R"(^\[(\d+)/\d+\] (.*) -> (.*)$)");
  std::map<int, TFileEnd> ends;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);) {
    std::smatch match;
    if (std::regex_match(line, match, kStart)) {
      TFileEnd& end = ends[std::stoi(match[1])];
      end.Input = match[2];
      end.Output = match[3];
      continue;
    }
    if (line.size() < 2 || line[0] != '[') continue;
    const size_t close = line.find("] ");
    if (close == std::string::npos) continue;
    // atoi stops at '/', so "[12/100]" gives 12.
    const int number = std::atoi(line.c_str() + 1);
    auto it = ends.find(number);
    if (it == ends.end() || it->second.Output.empty()) continue;
    const std::string head = it->second.Output + ": ";
    if (line.compare(close + 2, head.size(), head) != 0) continue;
    const std::string status = line.substr(close + 2 + head.size());
    if (!IsTermination(status)) continue;
    it->second.Status = status;
    ++it->second.Ends;
  }
  return ends;
}

// A bare "Fail: " with no message is not a termination.
bool IsTermination(const std::string& status) {
  return status == "Done" || status == "Abort" ||
         (status.rfind("Fail: ", 0) == 0 && status.size() > 6);
}

bool EndsAs(const std::string& status, TEnd expected) {
  switch (expected) {
    case TEnd::Done:
      return status == "Done";
    case TEnd::Fail:
      return status.rfind("Fail: ", 0) == 0 && status.size() > 6;
    case TEnd::Either:
      return status == "Done" || (status.rfind("Fail: ", 0) == 0 && status.size() > 6);
  }
  return false;
}

// Counts termination lines per file number; a number with none is absent, and callers reading it
// with operator[] get 0.
std::map<int, int> LogTerminations(const std::string& logPath) {
  static const std::regex kEnd(R"(^\[(\d+)\] convert: (Done|Abort|Fail: .+)$)");
  std::map<int, int> ends;
  std::ifstream log(logPath);
  for (std::string line; std::getline(log, line);) {
    std::smatch match;
    if (std::regex_match(line, match, kEnd)) ++ends[std::stoi(match[1])];
  }
  return ends;
}

// Missing or non-regular paths are left out, so a removed source shows up as a missing key. A file
// that can't be read is recorded by its size, so it can still be compared.
std::map<std::string, std::string> Checksums(const std::vector<std::string>& paths) {
  std::map<std::string, std::string> sums;
  for (const std::string& path : paths) {
    if (fs::is_regular_file(path) && access(path.c_str(), R_OK) == 0)
      sums[path] = testsupport::Sha256(path);
    else if (fs::is_regular_file(path))
      sums[path] = std::to_string(testsupport::FileSize(path)) + " bytes, unreadable";
  }
  return sums;
}

// Looks in the output's folder for a name that starts with ".<filename>." and ends with
// ".reelshift-part", and takes the first one found. If there is none, it measures the output
// itself.
int64_t BytesWritten(const std::string& output) {
  const fs::path path(output);
  const std::string head = "." + path.filename().string() + ".";
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(path.parent_path(), ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(head, 0) == 0 && entry.path().extension() == ".reelshift-part")
      return testsupport::FileSize(entry.path().string());
  }
  return testsupport::FileSize(output);
}

// Errors are ignored, so a folder that no longer exists gives an empty list.
std::vector<std::string> EmptyFilesUnder(const std::string& folder) {
  std::vector<std::string> empty;
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ignored))
    if (entry.is_regular_file(ignored) && entry.file_size(ignored) == 0)
      empty.push_back(entry.path().string());
  return empty;
}

// why is set only when the result is false; a file that opens but has no packets is not playable.
bool Playable(const std::string& path, std::string& why) {
  const fixtures::MediaFacts facts = fixtures::Inspect(path);
  if (!facts.ok) {
    why = facts.error;
    return false;
  }
  for (const fixtures::StreamFacts& stream : facts.streams)
    if (stream.packets > 0) return true;
  why = "no stream holds a packet";
  return false;
}

// Returns the VmRSS figure in kB, or -1 once the process is gone or lacks the line; Tenth skips
// negative samples.
long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Any failure, such as the process having exited, gives -1 rather than a partial count.
int OpenDescriptors(pid_t pid) {
  std::error_code failure;
  fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", failure);
  if (failure) return -1;
  int count = 0;
  for (; it != fs::directory_iterator(); it.increment(failure)) {
    if (failure) return -1;
    ++count;
  }
  return count;
}

// Only the soft limit changes, and the destructor restores both old values. Ignoring SIGXFSZ makes
// an oversized write fail with EFBIG instead of killing the process.
TFileSizeLimit::TFileSizeLimit(long bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  oldSoft_ = limit.rlim_cur;
  oldHard_ = limit.rlim_max;
  oldHandler_ = signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  setrlimit(RLIMIT_FSIZE, &limit);
}

TFileSizeLimit::~TFileSizeLimit() {
  rlimit limit{static_cast<rlim_t>(oldSoft_), static_cast<rlim_t>(oldHard_)};
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, oldHandler_);
}

// For a child before exec: an ignored signal stays ignored across execve, and nothing is restored.
void LimitFileSize(long bytes) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace reliability
