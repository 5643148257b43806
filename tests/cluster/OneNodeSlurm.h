// A one-node Slurm cluster of this machine for one test: munged, slurmctld
// and slurmd with their keys, state, logs and sockets in a temporary folder,
// and a slurm.conf there that the test's commands find through SLURM_CONF.
// The daemons run in the foreground as children of the test and are stopped
// by their process ids when the object goes (also when the test fails).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace clustertest {

struct TCommandRun {
  int Status = -1;  // exit status; -1 when killed or not started
  std::string Out;  // standard output and error
  bool TimedOut = false;
};

// Runs a program (found on the PATH or in /usr/sbin) with more environment
// entries ("NAME=value"), killed after `seconds`.
TCommandRun RunCommand(const std::vector<std::string>& words,
                       const std::vector<std::string>& environment, int seconds);

// The full path of a program on the PATH or in /usr/sbin and /sbin; empty when
// there is none.
std::string FindProgram(const std::string& name);

class TOneNodeSlurm {
 public:
  explicit TOneNodeSlurm(const std::string& folder);
  ~TOneNodeSlurm();
  TOneNodeSlurm(const TOneNodeSlurm&) = delete;
  TOneNodeSlurm& operator=(const TOneNodeSlurm&) = delete;

  // Starts the daemons and waits (bounded) until the node takes jobs; false
  // with the reason (and the daemons' logs) when it does not.
  bool Start(std::string& error);
  // "SLURM_CONF=<folder>/slurm.conf", for the commands' environment.
  std::string ConfEntry() const;
  const std::string& Node() const { return node_; }

 private:
  bool WriteFiles(std::string& error);
  bool Spawn(const std::vector<std::string>& words, const std::string& log);
  bool WaitForIdleNode(std::string& error);
  std::string Logs() const;
  void StopAll();

  std::string folder_;
  std::string node_;
  std::vector<pid_t> daemons_;  // in the order started
};

}  // namespace clustertest
