/*
 * Starts a throwaway one-node Slurm cluster on this host for a test, and provides helpers that
 * find programs and run them with a time limit. Start writes a munge key and a slurm.conf into the
 * folder. It then spawns munged, slurmctld and slurmd as foreground children and polls sinfo until
 * the node reports idle. Each spawned pid is kept in daemons_ in start order. The destructor calls
 * StopAll, which cancels jobs when all three pids are recorded and then stops the daemons in
 * reverse order. RunCommand and Spawn both resolve programs through FindProgram.
 */
#include "OneNodeSlurm.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace clustertest {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Builds the null-terminated argv array that execv expects; the pointers point into `words`, so
// that vector must stay alive and unresized until execv is called.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A TCP port nobody listens on now (the kernel's choice for port 0).
int FreePort() {
  // Binding to port 0 on loopback lets the kernel pick an unused port, which getsockname reports
  // back; 0 is returned when bind or getsockname fails.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

// The host name cut at its first dot, e.g. "build.local" gives "build"; slurm.conf and slurmd -N
// both use it as the node name. The buffer's last byte is never written by gethostname, so the
// string stays terminated.
std::string ShortHostName() {
  char buffer[256] = {};
  gethostname(buffer, sizeof buffer - 1);
  std::string name(buffer);
  return name.substr(0, name.find('.'));
}

// Polls every 50 ms whether the child has been reaped, giving up after `within`; true means
// waitpid has already collected the pid, so it must not be waited for again.
bool Exited(pid_t pid, std::chrono::milliseconds within) {
  const auto until = Clock::now() + within;
  do {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (Clock::now() < until);
  return false;
}

}  // namespace

// A name containing a slash is checked as given. Otherwise each PATH folder is tried, then
// /usr/sbin, /sbin and /usr/bin, so daemons installed in sbin folders are found even when PATH
// lacks them. Empty folders from "::" or an unset PATH are skipped.
std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/sbin:/usr/bin";
  std::stringstream folders(path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/" + name;
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// The child's stdout and stderr share one pipe, which the parent reads until end of file or the
// deadline. A missing program yields Status -1 with a message in Out, and a failed pipe returns an
// empty run with Status -1.
TCommandRun RunCommand(const std::vector<std::string>& words,
                       const std::vector<std::string>& environment, int seconds) {
  TCommandRun run;
  std::vector<std::string> argv = words;
  argv[0] = FindProgram(words[0]);
  if (argv[0].empty()) {
    run.Out = words[0] + ": no such program";
    return run;
  }
  int out[2];
  if (pipe(out) != 0) return run;
  const pid_t pid = fork();
  // In the child, putenv adds the extra entries on top of the inherited environment, so an entry
  // overrides an inherited variable of the same name. Exit status 127 marks a failed execv.
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    execv(argv[0].c_str(), Pointers(argv).data());
    _exit(127);
  }
  // The parent closes its write end so that read returns 0 once every holder of the child's end
  // has closed it.
  close(out[1]);
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  pollfd fd = {out[0], POLLIN, 0};
  for (;;) {
    // The deadline is checked on every turn, and poll waits at most 100 ms, so a silent child is
    // killed within about 100 ms of the limit.
    if (Clock::now() > until) {
      run.TimedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(&fd, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    // 0 is end of file, when the child has closed its output; a read error also ends the loop.
    if (n <= 0) break;
    run.Out.append(buffer, n);
  }
  close(out[0]);
  int status = 0;
  // The child is reaped in every case. Status is -1 for a timeout or a signal, e.g. a killed sinfo
  // gives Status -1 with TimedOut true.
  waitpid(pid, &status, 0);
  run.Status = !run.TimedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TOneNodeSlurm::TOneNodeSlurm(const std::string& folder) : folder_(folder), node_(ShortHostName()) {}

TOneNodeSlurm::~TOneNodeSlurm() {
  StopAll();
}

std::string TOneNodeSlurm::ConfEntry() const {
  return "SLURM_CONF=" + folder_ + "/slurm.conf";
}

// Writes the state and spool folders, a 1024-byte random munge key readable by its owner only, and
// a slurm.conf whose paths all lie inside folder_ and whose two ports are chosen by the kernel.
bool TOneNodeSlurm::WriteFiles(std::string& error) {
  // munged refuses a socket in a folder that not everyone may enter.
  chmod(folder_.c_str(), 0755);
  fs::create_directories(folder_ + "/state");
  fs::create_directories(folder_ + "/spool");
  std::random_device random;
  std::string key(1024, '\0');
  // Each byte keeps the low 8 bits of a random_device draw.
  for (char& c : key) c = static_cast<char>(random());
  const std::string keyFile = folder_ + "/munge.key";
  std::ofstream(keyFile, std::ios::binary) << key;
  chmod(keyFile.c_str(), 0400);
  // The ports come from two separate FreePort calls. A failure (0) or the same number twice
  // aborts, because slurmctld and slurmd need different ports.
  const int controller = FreePort(), daemon = FreePort();
  if (controller == 0 || daemon == 0 || controller == daemon) {
    error = "no free ports";
    return false;
  }
  const std::string& d = folder_;
  std::ofstream conf(d + "/slurm.conf");
  // SlurmctldHost maps the short host name to 127.0.0.1. CPUs is the hardware thread count, with a
  // floor of 1 because hardware_concurrency may return 0. The single partition main is the
  // default, so sbatch needs no --partition.
  conf << "ClusterName=reelshift\n"
       << "SlurmctldHost=" << node_ << "(127.0.0.1)\n"
       << "SlurmUser=root\nSlurmdUser=root\n"
       << "AuthType=auth/munge\nCredType=cred/munge\n"
       << "AuthInfo=socket=" << d << "/munge.socket\n"
       << "SlurmctldPort=" << controller << "\nSlurmdPort=" << daemon << "\n"
       << "StateSaveLocation=" << d << "/state\nSlurmdSpoolDir=" << d << "/spool\n"
       << "SlurmctldPidFile=" << d << "/slurmctld.pid\nSlurmdPidFile=" << d << "/slurmd.pid\n"
       << "SlurmctldLogFile=" << d << "/slurmctld.log\nSlurmdLogFile=" << d << "/slurmd.log\n"
       << "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
       << "SelectType=select/cons_tres\nSelectTypeParameters=CR_CPU\n"
       << "SchedulerType=sched/backfill\nJobCompType=jobcomp/none\n"
       << "AccountingStorageType=accounting_storage/none\n"
       << "JobAcctGatherType=jobacct_gather/none\nMpiDefault=none\nReturnToService=2\n"
       << "NodeName=" << node_
       << " NodeAddr=127.0.0.1 CPUs=" << std::max(1u, std::thread::hardware_concurrency())
       << " State=UNKNOWN\n"
       << "PartitionName=main Nodes=" << node_ << " Default=YES MaxTime=INFINITE State=UP\n";
  // Only the slurm.conf stream's state is reported here.
  return conf.good();
}

// Forks and execs a daemon with stdout and stderr going to folder_/log, truncated on each start,
// and with SLURM_CONF set. False means only that the program was not found or fork failed; an exec
// failure shows up later as a child that exited with status 127.
bool TOneNodeSlurm::Spawn(const std::vector<std::string>& words, const std::string& log) {
  std::vector<std::string> argv = words;
  argv[0] = FindProgram(words[0]);
  if (argv[0].empty()) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    // Should the test itself be killed, its daemons end with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int fd = open((folder_ + "/" + log).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    setenv("SLURM_CONF", (folder_ + "/slurm.conf").c_str(), 1);
    execv(argv[0].c_str(), Pointers(argv).data());
    _exit(127);
  }
  if (pid < 0) return false;
  // Recorded so WaitForIdleNode can notice an early exit and StopAll can stop the daemon.
  daemons_.push_back(pid);
  return true;
}

// The order is required: munged must have created the socket named in AuthInfo before slurmctld
// and slurmd start.
bool TOneNodeSlurm::Start(std::string& error) {
  if (!WriteFiles(error)) return false;
  const std::string& d = folder_;
  const std::string conf = d + "/slurm.conf";
  if (!Spawn({"munged", "-F", "--key-file=" + d + "/munge.key", "--socket=" + d + "/munge.socket",
              "--pid-file=" + d + "/munged.pid", "--log-file=" + d + "/munged.log",
              "--seed-file=" + d + "/munged.seed"},
             "munged.out")) {
    error = "munged cannot be started";
    return false;
  }
  // Waits up to 100 × 50 ms = 5 s for the socket file. On timeout it goes on anyway, and a daemon
  // that then fails is caught by WaitForIdleNode.
  for (int i = 0; i < 100 && !fs::exists(d + "/munge.socket"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // If slurmctld spawns but slurmd does not, the pids already started stay in daemons_ and are
  // stopped by the destructor.
  if (!Spawn({"slurmctld", "-D", "-f", conf}, "slurmctld.out") ||
      !Spawn({"slurmd", "-D", "-f", conf, "-N", node_}, "slurmd.out")) {
    error = "the Slurm daemons cannot be started";
    return false;
  }
  return WaitForIdleNode(error);
}

// Every 250 ms, for at most 60 s, it first fails with the logs if any daemon has exited. Otherwise
// it asks sinfo for the node state, and each sinfo try may itself take up to 10 s. The last state
// read goes into the timeout message.
bool TOneNodeSlurm::WaitForIdleNode(std::string& error) {
  const auto until = Clock::now() + std::chrono::seconds(60);
  std::string state;
  while (Clock::now() < until) {
    for (pid_t pid : daemons_) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        error = "a daemon ended at start\n" + Logs();
        return false;
      }
    }
    state = RunCommand({"sinfo", "-h", "-o", "%T"}, {ConfEntry()}, 10).Out;
    // rfind from position 0 is a prefix test: "idle\n" and "idle*" match, while "down" or
    // "unknown" do not.
    if (state.rfind("idle", 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  error = "the node never became idle (" + state + ")\n" + Logs();
  return false;
}

// Concatenates the three daemons' output files under headers; a file that cannot be opened adds
// only its header.
std::string TOneNodeSlurm::Logs() const {
  std::string text;
  for (const char* name : {"munged.out", "slurmctld.out", "slurmd.out"}) {
    std::ifstream in(folder_ + "/" + name);
    text +=
        std::string("--- ") + name + "\n" + std::string((std::istreambuf_iterator<char>(in)), {});
  }
  return text;
}

// Any job still there is cancelled first, so that its steps end with the
// node; then each daemon, last started first: SIGTERM, and SIGKILL after 10 s.
void TOneNodeSlurm::StopAll() {
  // scancel runs only when three pids are recorded, that is when munged, slurmctld and slurmd were
  // all spawned.
  if (daemons_.size() == 3) RunCommand({"scancel", "--full", "--user=root"}, {ConfEntry()}, 10);
  for (auto it = daemons_.rbegin(); it != daemons_.rend(); ++it) {
    kill(*it, SIGTERM);
    if (!Exited(*it, std::chrono::seconds(10))) {
      kill(*it, SIGKILL);
      waitpid(*it, nullptr, 0);
    }
  }
  // Cleared so that a later call signals nothing.
  daemons_.clear();
}

}  // namespace clustertest
