// reelshift-cli convert on ".ram" pointers, one table: local absolute,
// relative and file:// targets convert; an http:// target served on the
// loopback converts and leaves no temporary file; a 404, a refused
// connection, an endless body past the limit and the shared pointer.ram each
// end "Fail" with a message that names the address; no case leaves an output.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "CliRun.h"
#include "FixtureMaker.h"
#include "TestSupport.h"

namespace {

using clitest::Contains;
using clitest::RunCli;
using clitest::Show;
using clitest::TCliRun;

// A small web server on 127.0.0.1 for the test's own lifetime: "/clip.rm"
// sends the file, "/endless" sends bytes until the client goes, anything
// else is 404.
class TLoopbackServer {
 public:
  explicit TLoopbackServer(std::string clip) : clip_(std::move(clip)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 8);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TLoopbackServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  int Port() const { return port_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (poll(&waiting, 1, 50) <= 0) continue;
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      Answer(client);
      close(client);
    }
  }
  void Answer(int client) {
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      request.append(buffer, got);
    }
    const std::string path = request.substr(4, request.find(' ', 4) - 4);
    if (path == "/clip.rm") {
      std::ifstream in(clip_, std::ios::binary);
      const std::string body((std::istreambuf_iterator<char>(in)), {});
      Send(client, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nConnection: close\r\n\r\n" + body);
    } else if (path == "/endless") {
      Send(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
      const std::string chunk(64 * 1024, 'x');
      while (!stop_ && Send(client, chunk)) {
      }
    } else {
      Send(client, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }
  }
  static bool Send(int client, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
      const ssize_t put = send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (put <= 0) return false;
      sent += put;
    }
    return true;
  }

  std::string clip_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A port on the loopback where nothing listens.
int RefusingPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

struct TPointerCase {
  std::string Name;     // of the pointer, without ".ram"
  std::string Text;     // what it holds
  std::string Address;  // "" when it converts; else the address its failure names
};

TEST(RamPointerCli, EveryKindOfAddressInOneTable) {
  testsupport::TempDir in, out;
  std::filesystem::create_directory(in.File("media"));
  fixtures::FixtureSpec spec;
  spec.path = in.File("media/clip.rm");
  spec.width = 160;
  spec.height = 120;
  spec.fpsNum = 10;
  spec.seconds = 0.5;
  std::string error;
  ASSERT_TRUE(fixtures::MakeFixture(spec, &error)) << error;
  const TLoopbackServer server(spec.path);
  const std::string web = "http://127.0.0.1:" + std::to_string(server.Port());
  const std::string refused = "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/clip.rm";
  const std::vector<TPointerCase> cases = {
      {"absolute", "# a comment\n\n" + spec.path + "\n", ""}, {"relative", "media/clip.rm\r\n", ""},
      {"fileurl", "file://" + spec.path + "\n", ""},          {"web", web + "/clip.rm\n", ""},
      {"missing", web + "/gone.rm\n", web + "/gone.rm"},      {"refused", refused + "\n", refused},
      {"endless", web + "/endless\n", web + "/endless"},
  };
  std::vector<std::string> arguments = {
      "convert", "-f", "MP3 - Mpeg Layer3 Audio (*.mp3)", "-o", out.Path(), "--fetch-limit", "1"};
  for (const TPointerCase& c : cases) {
    ASSERT_TRUE(fixtures::WriteTextFile(in.File(c.Name + ".ram"), c.Text));
    arguments.push_back(in.File(c.Name + ".ram"));
  }
  const std::string shared = testsupport::MediaPath("pointer.ram");
  const bool withShared = std::filesystem::exists(shared);
  if (withShared) arguments.push_back(shared);

  const TCliRun run = RunCli(arguments);
  EXPECT_EQ(run.Status, 1) << Show(run);
  for (const TPointerCase& c : cases) {
    const std::string output = out.File(c.Name + ".mp3");
    if (c.Address.empty()) {
      EXPECT_TRUE(Contains(run.Out, output + ": Done\n")) << c.Name << "\n" << run.Out;
      EXPECT_TRUE(std::filesystem::exists(output)) << c.Name;
    } else {
      EXPECT_TRUE(Contains(run.Out, output + ": Fail: ")) << c.Name << "\n" << run.Out;
      const size_t line = run.Out.find(output + ": Fail: ");
      EXPECT_TRUE(Contains(run.Out.substr(line, run.Out.find('\n', line) - line), c.Address))
          << c.Name << "\n"
          << run.Out;
      EXPECT_FALSE(std::filesystem::exists(output)) << c.Name;
    }
  }
  if (withShared) {
    EXPECT_TRUE(Contains(run.Out, out.File("pointer.mp3") + ": Fail: " + shared +
                                      " only points to a stream at rtsp://"))
        << run.Out;
  }
  // Only the four outputs: no fetched copy, no output of a failed pointer.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out.Path())) {
    ++files;
    EXPECT_EQ(entry.path().extension(), ".mp3") << entry.path();
  }
  EXPECT_EQ(files, 4);
}

}  // namespace
