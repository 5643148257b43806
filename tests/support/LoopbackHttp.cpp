/*
 * Runs a one-connection-at-a-time HTTP responder on the loopback for tests. The constructor binds
 * to a port the system picks, then starts a thread running Serve. Serve hands each accepted client
 * to Answer, which reads up to the blank line, replies by path and then the client is closed. The
 * destructor sets stop_ and joins the thread before closing the listener. RefusingPort gets a port
 * by binding and closing a socket that never listens.
 */
#include "LoopbackHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace testsupport {

namespace {

// Loops because send may write only part of the bytes; MSG_NOSIGNAL makes a gone client a false
// return rather than SIGPIPE.
bool Send(int client, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t put = send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (put <= 0) return false;
    sent += put;
  }
  return true;
}

sockaddr_in Loopback() {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

TLoopbackServer::TLoopbackServer(std::string clip) : clip_(std::move(clip)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback();
  socklen_t length = sizeof address;
  // Loopback leaves the port at 0, so the system chooses one; getsockname reads it back.
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener_, 8);
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

TLoopbackServer::~TLoopbackServer() {
  stop_ = true;
  thread_.join();
  close(listener_);
}

void TLoopbackServer::Serve() {
  while (!stop_) {
    pollfd waiting{listener_, POLLIN, 0};
    // The 50 ms timeout lets the loop see stop_ even when no client comes.
    if (poll(&waiting, 1, 50) <= 0) continue;
    const int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    Answer(client);
    close(client);
  }
}

void TLoopbackServer::Answer(int client) {
  std::string request;
  char buffer[1024];
  while (request.find("\r\n\r\n") == std::string::npos) {
    const ssize_t got = recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) return;
    request.append(buffer, got);
  }
  // For "GET /clip.rm HTTP/1.1" this yields "/clip.rm".
  const size_t start = request.find(' ') + 1;
  const std::string path = request.substr(start, request.find(' ', start) - start);
  if (path == "/clip.rm") {
    std::ifstream in(clip_, std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(in)), {});
    Send(client, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\nConnection: close\r\n\r\n" + body);
  } else if (path == "/endless") {
    Send(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
    const std::string chunk(64 * 1024, 'x');
    // Ends when a send fails (the client left) or the destructor sets stop_.
    while (!stop_ && Send(client, chunk)) {
    }
  } else {
    Send(client, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  }
}

int RefusingPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback();
  socklen_t length = sizeof address;
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

}  // namespace testsupport
