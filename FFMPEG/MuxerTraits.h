// What a muxer keeps of a stream's timing.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

namespace engine {

// True for muxers that keep no start time and no gaps of an audio stream:
// its samples are played one after another from the file's start (AVI, WAV,
// RealMedia, SWF and the raw streams), so late audio has to be written as
// silence.
bool KeepsNoAudioGaps(const AVOutputFormat* format);

// True for muxers that carry the sound inside the picture frames (Flash's
// SWF): sound that comes after the last picture is not written.
bool SoundRidesOnPictures(const AVOutputFormat* format);

}  // namespace engine
