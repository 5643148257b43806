// Checks that keep an output from costing the user a file: an output never
// replaces one of the conversion's own inputs, an output that disappeared
// while it was written is not taken for a finished one, and an output that
// received no media is not left behind.
#pragma once

#include <string>
#include <vector>

struct AVFormatContext;

namespace engine {

// The file behind a URL of the file protocol ("clip.rm", "file:clip.rm");
// false for any other protocol.
bool PlainFilePath(const char* url, std::string& path);

// True when `output` names a file that already exists and is the very file
// (same device and inode, whatever the path or link) of one of the opened
// inputs.
bool IsOneOfTheInputs(const std::string& output, const std::vector<const AVFormatContext*>& inputs);

// After the trailers: why the outputs are no result, or empty when they are
// sound. An output file removed while it was written (its folder deleted) is
// none; nor is one that received no packet in a run that was not stopped,
// and that file, which holds no media, is removed. A stopped run keeps its
// closed output whatever it holds. The messages name each output by its entry
// in `names` (the name asked for, when the file is written under a part
// file's name), or by its URL where `names` has none.
std::string UnsoundOutputs(const std::vector<AVFormatContext*>& outputs, bool stopped,
                           const std::vector<std::string>& names = {});

// Why the output's muxer would write a file no reader can open, or empty when
// it can carry every stream. Some muxers take any codec and label it with one
// of their own (the RealMedia muxer calls every picture stream RealVideo 2.0
// and writes no usable header for cook), so the run must refuse instead of
// reporting a broken file as converted.
std::string StreamTheMuxerCannotCarry(const AVFormatContext* output);

// Closes the output's file and removes it when it is a regular file: what a
// failed run wrote is no result, and the file was truncated when it was opened.
void RemoveOutputFile(AVFormatContext* output);

// Removes `path` when it names a regular file (a link is followed to see what
// it names, and only the link itself is removed). A device, a pipe or a folder
// is never removed: /dev/null reads as empty and /dev/full reports 0 bytes, yet
// they are no outputs of ours to clean up. RemoveEmptyFile also requires the
// file to hold no byte. Both return whether something was removed.
bool RemoveRegularFile(const std::string& path);
bool RemoveEmptyFile(const std::string& path);

}  // namespace engine
