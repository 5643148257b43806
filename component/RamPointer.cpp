/*
 * Reads a ".ram" pointer's lines as addresses, sorts each by its scheme, and settles on the first
 * one that can be served. A readable local file is used in place. An http(s) address is taken as
 * it stands when fetching is off, or else its body is downloaded into a file made by mkstemp in
 * the fetch folder. Each address that fails leaves a message, but only the first is reported, and
 * a failed download's file is removed before returning.
 */
#include "RamPointer.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

#include "LibPtr.h"
#include "OpenError.h"

namespace component {

namespace {

namespace fs = std::filesystem;

enum class TAddressKind { akLocal, akFile, akHttp, akStream };

struct TScheme {
  std::string_view Prefix;  // lower case
  TAddressKind Kind;
};

constexpr TScheme kSchemes[] = {
    {"file://", TAddressKind::akFile},
    {"http://", TAddressKind::akHttp},
    {"https://", TAddressKind::akHttp},
};

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// A "scheme://" address that names no local file and no web server.
bool IsOtherAddress(std::string_view address) {
  const size_t colon = address.find("://");
  // A leading "://" names no scheme, so such a line is taken as a local path.
  if (colon == std::string_view::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i)
    if (!std::isalnum(static_cast<unsigned char>(address[i])) && address[i] != '+' &&
        address[i] != '-' && address[i] != '.')
      return false;
  return true;
}

TAddressKind KindOf(std::string_view address) {
  for (const TScheme& scheme : kSchemes)
    if (StartsWithIgnoringCase(address, scheme.Prefix)) return scheme.Kind;
  return IsOtherAddress(address) ? TAddressKind::akStream : TAddressKind::akLocal;
}

std::string Trim(std::string text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  // The trim takes off the '\r' that getline leaves on lines of CRLF files.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The local file an address names, "" when it is not a readable file.
std::string LocalFile(const std::string& ramPath, const std::string& address, TAddressKind kind) {
  std::string path = address;
  if (kind == TAddressKind::akFile) {
    path = address.substr(7);  // file://host/path: only the empty host is local
    if (path.empty() || path.front() != '/') return "";
  }
  fs::path file(path);
  // A relative path is taken from the pointer's folder, so "/m/x.ram" naming "a.rm" gives
  // "/m/a.rm".
  if (file.is_relative()) file = fs::path(ramPath).parent_path() / file;
  std::error_code ignored;
  // The error_code form makes an unreadable path count as no file instead of throwing.
  return fs::is_regular_file(file, ignored) ? file.string() : "";
}

// "address: what went wrong", in the libraries' own words.
std::string FetchErrorText(const std::string& address, int code) {
  char text[256] = {};
  // A negative result means no description is known, so the engine's own wording is used.
  if (ml::av_strerror(code, text, sizeof text) < 0) return engine::OpenErrorText(address, code);
  return address + ": " + text;
}

struct TAvioCloser {
  void operator()(AVIOContext* io) const { ml::avio_closep(&io); }
};

// Reads the whole body of the address into `file`.
bool FetchBody(const std::string& address, const std::string& file, const TFetchLimits& limits,
               std::string& error) {
  ml::avformat_network_init();
  engine::Dictionary options;
  const std::string timeout = std::to_string(limits.TimeoutUs);
  options.Set("rw_timeout", timeout.c_str());
  options.Set("timeout", timeout.c_str());
  // Only these protocols may be used by this open and its reads.
  options.Set("protocol_whitelist", "http,https,tcp,tls");
  AVIOContext* raw = nullptr;
  const int opened =
      ml::avio_open2(&raw, address.c_str(), AVIO_FLAG_READ, nullptr, options.Address());
  if (opened < 0) {
    error = FetchErrorText(address, opened);
    return false;
  }
  // From here on the context is owned, so every return below closes it.
  const std::unique_ptr<AVIOContext, TAvioCloser> io(raw);
  // A negative size means unknown and is passed on unchanged as the progress total.
  const int64_t total = ml::avio_size(io.get());
  std::ofstream out(file, std::ios::binary);
  std::vector<unsigned char> buffer(64 * 1024);
  int64_t received = 0;
  for (;;) {
    const int got = ml::avio_read(io.get(), buffer.data(), static_cast<int>(buffer.size()));
    if (got == AVERROR_EOF || got == 0) break;
    if (got < 0) {
      error = FetchErrorText(address, got);
      return false;
    }
    received += got;
    // The check comes before writing, so the copy never exceeds MaxBytes. With a limit of 100000,
    // the second 64 KiB read (131072) fails.
    if (received > limits.MaxBytes) {
      error = address + ": more than " + std::to_string(limits.MaxBytes) + " bytes";
      return false;
    }
    out.write(reinterpret_cast<const char*>(buffer.data()), got);
    if (!out) {
      error = file + ": cannot write the fetched copy";
      return false;
    }
    if (limits.OnProgress) limits.OnProgress(received, total);
  }
  out.close();
  // An empty body fails the fetch, and Fetch then removes the empty file.
  if (received == 0) error = address + ": the server sent nothing";
  return received > 0;
}

bool Fetch(const std::string& address, const std::string& folder, const TFetchLimits& limits,
           TRamTarget& target, std::string& error) {
  // mkstemp rewrites the X's in place and creates the file. Its descriptor is closed because the
  // body is written by name.
  std::string pattern = (fs::path(folder) / ".reelshift-fetch-XXXXXX").string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    error = folder + ": cannot make a temporary file for " + address;
    return false;
  }
  close(fd);
  if (!FetchBody(address, pattern, limits, error)) {
    std::error_code ignored;
    fs::remove(pattern, ignored);
    return false;
  }
  // Fetched tells the caller that LocalPath is a copy to remove.
  target = {address, pattern, true};
  return true;
}

}  // namespace

bool IsRamPointerName(std::string_view path) {
  // A name of exactly ".ram" is not counted.
  return path.size() > 4 && StartsWithIgnoringCase(path.substr(path.size() - 4), ".ram");
}

std::vector<std::string> RamAddresses(const std::string& ramPath) {
  std::vector<std::string> addresses;
  std::ifstream in(ramPath, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    // Lines are trimmed first, so indented "#" lines are skipped too.
    if (!line.empty() && line.front() != '#') addresses.push_back(line);
  }
  return addresses;
}

bool FollowRamPointer(const std::string& ramPath, const std::string& fetchFolder,
                      const TFetchLimits& limits, TRamTarget& target, std::string& error) {
  const std::vector<std::string> addresses = RamAddresses(ramPath);
  std::string firstFailure;
  for (const std::string& address : addresses) {
    const TAddressKind kind = KindOf(address);
    std::string failure;
    if (kind == TAddressKind::akLocal || kind == TAddressKind::akFile) {
      const std::string file = LocalFile(ramPath, address, kind);
      if (!file.empty()) {
        target = {address, file, false};
        return true;
      }
      failure = ramPath + " points to " + address + ", which is no readable file";
    } else if (kind == TAddressKind::akHttp && !limits.Fetch) {
      target = {address, "", false};
      return true;
    } else if (kind == TAddressKind::akHttp) {
      if (Fetch(address, fetchFolder, limits, target, failure)) return true;
      failure = ramPath + " points to " + address + ", which could not be fetched: " + failure;
    } else {
      failure = ramPath + " only points to a stream at " + address + " and holds no media itself";
    }
    // Later failures are dropped and only the first is reported.
    if (firstFailure.empty()) firstFailure = failure;
  }
  // "holds no address" is reported only when every line was blank or a comment.
  error = firstFailure.empty() ? ramPath + " holds no address of any media" : firstFailure;
  return false;
}

}  // namespace component
