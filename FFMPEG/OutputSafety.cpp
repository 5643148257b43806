/*
 * Maps output and input URLs to real paths with PlainFilePath and compares them through stat, so
 * only the file protocol is ever checked or removed. IsOneOfTheInputs runs before an output is
 * opened, StreamTheMuxerCannotCarry judges the codec list against a muxer table, and
 * UnsoundOutputs checks the written outputs afterwards. Every removal goes through
 * RemoveRegularFile or RemoveEmptyFile, which touch regular files only.
 */
#include "OutputSafety.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "Format.h"
#include "MediaLib.h"

namespace engine {

namespace {

bool OutputFileGone(const AVFormatContext* output) {
  // Outputs without a format, or whose muxer writes no file, are never reported as gone.
  if (!output->oformat || (output->oformat->flags & AVFMT_NOFILE)) return false;
  std::string path;
  struct stat info {};
  // Only a missing file (ENOENT) counts; any other stat failure, or a URL that is not a plain
  // file, is not taken for a removal.
  return PlainFilePath(output->url, path) && stat(path.c_str(), &info) != 0 && errno == ENOENT;
}

bool NothingWritten(const AVFormatContext* output) {
  // An output with no streams is not judged; one stream with a frame is enough to pass.
  if (output->nb_streams == 0) return false;
  for (unsigned i = 0; i < output->nb_streams; ++i)
    if (output->streams[i]->nb_frames > 0) return false;
  return true;
}

bool IsRegularFile(const std::string& path, struct stat& info) {
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Muxers that accept streams they cannot describe, with the codecs they do
// write correctly.
struct TMuxerCodecs {
  const char* Muxer;
  std::initializer_list<AVCodecID> Codecs;
};
// For the muxers listed, any stream whose codec is not in the list is refused.
const TMuxerCodecs kMuxerCodecs[] = {
    {"rm", {AV_CODEC_ID_RV10, AV_CODEC_ID_RV20, AV_CODEC_ID_AC3, AV_CODEC_ID_RA_144}},
};

}  // namespace

// The file behind a URL of the file protocol ("clip.rm", "file:clip.rm").
bool PlainFilePath(const char* url, std::string& path) {
  if (!url || !*url) return false;
  const char* protocol = ml::avio_find_protocol_name(url);
  if (!protocol || std::strcmp(protocol, "file") != 0) return false;
  constexpr std::string_view kPrefix = "file:";
  std::string_view text(url);
  // A URL without the prefix is kept whole as the path.
  if (text.substr(0, kPrefix.size()) == kPrefix) text.remove_prefix(kPrefix.size());
  path = text;
  return true;
}

std::string StreamTheMuxerCannotCarry(const AVFormatContext* output) {
  if (!output || !output->oformat) return "";
  for (const TMuxerCodecs& entry : kMuxerCodecs) {
    // Only muxers in the table are checked; the first stream not in the list is reported with its
    // index.
    if (std::strcmp(output->oformat->name, entry.Muxer) != 0) continue;
    for (unsigned i = 0; i < output->nb_streams; ++i) {
      const AVCodecID id = output->streams[i]->codecpar->codec_id;
      if (std::find(entry.Codecs.begin(), entry.Codecs.end(), id) != entry.Codecs.end()) continue;
      return Format("The %s muxer cannot write %s streams (output stream #%u)", entry.Muxer,
                    ml::avcodec_get_name(id), i);
    }
  }
  return "";
}

void RemoveOutputFile(AVFormatContext* output) {
  std::string path;
  if (!output || !output->oformat || (output->oformat->flags & AVFMT_NOFILE) ||
      !PlainFilePath(output->url, path))
    return;
  // The file is closed before it is removed.
  if (output->pb) ml::avio_closep(&output->pb);
  RemoveRegularFile(path);
}

bool IsOneOfTheInputs(const std::string& output,
                      const std::vector<const AVFormatContext*>& inputs) {
  std::string path;
  struct stat target {};
  // An output path that does not yet exist cannot be one of the inputs, so nothing is compared.
  if (!PlainFilePath(output.c_str(), path) || stat(path.c_str(), &target) != 0) return false;
  for (const AVFormatContext* input : inputs) {
    std::string inputPath;
    struct stat source {};
    // Inputs without a context, outside the file protocol or no longer on disk are skipped.
    if (!input || !PlainFilePath(input->url, inputPath) || stat(inputPath.c_str(), &source) != 0)
      continue;
    // Device and inode identify the file whatever path or link named it.
    if (source.st_dev == target.st_dev && source.st_ino == target.st_ino) return true;
  }
  return false;
}

// Both cases fail the run with a message of their own instead of passing for
// a finished conversion: a file that is gone, or one without a single packet,
// is no result the user can take away.
std::string UnsoundOutputs(const std::vector<AVFormatContext*>& outputs, bool stopped,
                           const std::vector<std::string>& names) {
  const auto shown = [&](size_t i) {
    if (i < names.size() && !names[i].empty()) return names[i];
    return std::string(outputs[i]->url ? outputs[i]->url : "");
  };
  // The removal check covers every output, stopped run or not.
  for (size_t i = 0; i < outputs.size(); ++i)
    if (outputs[i] && OutputFileGone(outputs[i]))
      return Format("%s: the output file was removed during the conversion", shown(i).c_str());
  if (stopped) return "";
  for (size_t i = 0; i < outputs.size(); ++i) {
    // Only the first output that received nothing is removed and reported; the loop ends there.
    if (!outputs[i] || !NothingWritten(outputs[i])) continue;
    const std::string name = shown(i);
    RemoveOutputFile(outputs[i]);
    return Format("%s: nothing was encoded (the input holds no media that could be read)",
                  name.c_str());
  }
  return "";
}

bool RemoveRegularFile(const std::string& path) {
  struct stat info {};
  // stat follows a link to test what it names, while unlink removes the link itself.
  return IsRegularFile(path, info) && unlink(path.c_str()) == 0;
}

bool RemoveEmptyFile(const std::string& path) {
  struct stat info {};
  return IsRegularFile(path, info) && info.st_size == 0 && unlink(path.c_str()) == 0;
}

}  // namespace engine
