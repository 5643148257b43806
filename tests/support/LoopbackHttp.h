// A small web server on 127.0.0.1 that lives as long as the test's object:
// "/clip.rm" sends the given file, "/endless" sends bytes until the client
// goes, anything else is 404. Only the loopback is ever a target.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace testsupport {

class TLoopbackServer {
 public:
  explicit TLoopbackServer(std::string clip);
  ~TLoopbackServer();
  TLoopbackServer(const TLoopbackServer&) = delete;
  TLoopbackServer& operator=(const TLoopbackServer&) = delete;
  int Port() const { return port_; }

 private:
  void Serve();
  void Answer(int client);

  std::string clip_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A port on the loopback where nothing listens.
int RefusingPort();

}  // namespace testsupport
