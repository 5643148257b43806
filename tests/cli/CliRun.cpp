/*
 * Starts the CLI binary as a child process and captures what it prints, either on a
 * pseudo-terminal or on two pipes. RunCli builds the argument vector, forks, and hands the
 * parent's read ends to Collect. Collect drains both ends while checking the caller's interrupt
 * condition. Only after both ends are closed does RunCli reap the child and record its exit status
 * and wall time. Lines, Contains and Show are small text helpers the tests apply to the captured
 * output.
 */
#include "CliRun.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

namespace clitest {

namespace {

// Wall-clock ceiling for one run. Past it, Collect sends SIGKILL on every pass, so a hung child
// still exits and closes its descriptors.
constexpr auto kLongest = std::chrono::seconds(240);

// The pointers point into the strings' own buffers, so words must outlive the returned vector; the
// trailing null is the terminator execv requires.
std::vector<char*> Argv(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

// Runs only in the forked child. On a failed execv, _exit skips the parent's atexit handlers and
// copied stdio buffers, and 127 becomes the run's Status.
[[noreturn]] void Exec(std::vector<std::string> words) {
  std::vector<char*> argv = Argv(words);
  execv(argv[0], argv.data());
  _exit(127);
}

// Reads both descriptors until both are closed, sending SIGINT once.
void Collect(pid_t pid, int outFd, int errFd, const TCliOptions& options, TCliRun& run) {
  bool interrupted = false;
  const auto started = std::chrono::steady_clock::now();
  std::vector<pollfd> fds = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (std::chrono::steady_clock::now() - started > kLongest) kill(pid, SIGKILL);
    // A poll error ends collection; the 100 ms timeout lets the deadline and interrupt checks run
    // while the child is silent.
    if (poll(fds.data(), fds.size(), 100) < 0) break;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      // End of file or a read error closes that side. An fd of -1 makes poll ignore the entry, and
      // the loop ends once both are -1; on a terminal errFd starts at -1.
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        continue;
      }
      (i == 0 ? run.Out : run.Err).append(buffer, n);
    }
    if (!interrupted && options.InterruptWhen && options.InterruptWhen(run.Out)) {
      kill(pid, SIGINT);
      interrupted = true;
      if (options.OnInterrupt) options.OnInterrupt();
    }
  }
}

}  // namespace

TCliRun RunCli(const std::vector<std::string>& arguments, const TCliOptions& options) {
  // argv[0] must be a path, because execv does no PATH lookup.
  std::vector<std::string> words = {REELSHIFT_CLI_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  TCliRun run;
  const auto started = std::chrono::steady_clock::now();
  int outFd = -1, errFd = -1;
  pid_t pid = -1;
  if (options.Terminal) {
    // The parent gets the master side in outFd; the child's stdout and stderr both go to the
    // terminal, so Err stays empty.
    pid = forkpty(&outFd, nullptr, nullptr, nullptr);
    if (pid == 0) Exec(words);
  } else {
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return run;
    pid = fork();
    if (pid == 0) {
      dup2(outPipe[1], 1);
      dup2(errPipe[1], 2);
      close(outPipe[0]);
      close(errPipe[0]);
      Exec(words);
    }
    // Without closing the parent's write ends, read never returns 0 and Collect would run until
    // the deadline.
    close(outPipe[1]);
    close(errPipe[1]);
    outFd = outPipe[0];
    errFd = errPipe[0];
  }
  if (pid < 0) return run;
  Collect(pid, outFd, errFd, options, run);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal, such as the SIGKILL deadline, gives -1.
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    // A pseudo-terminal turns each line feed into "\r\n", so the carriage return is dropped. A
    // last line without a line feed is still kept, and empty text gives no lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string Show(const TCliRun& run) {
  return "status " + std::to_string(run.Status) + "\nout:\n" + run.Out + "\nerr:\n" + run.Err;
}

}  // namespace clitest
