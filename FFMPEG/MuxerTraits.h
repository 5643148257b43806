// What a muxer keeps of a stream's timing.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace engine {

// True for muxers that keep no start time and no gaps of an audio stream:
// its samples are played one after another from the file's start (AVI, WAV,
// RealMedia, SWF and the raw streams), so late audio has to be written as
// silence.
bool KeepsNoAudioGaps(const AVOutputFormat* format);

// The samples an audio encoder puts in front of the sound that the muxer
// plays as sound (those that keep no audio gaps cannot be told to skip
// them); 0 elsewhere.
int PlayedPriming(const AVCodecContext* encoder, const AVOutputFormat* format);

// True for muxers that carry the sound inside the picture frames (Flash's
// SWF): sound that comes after the last picture is not written.
bool SoundRidesOnPictures(const AVOutputFormat* format);

}  // namespace engine
