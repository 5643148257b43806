/*
 * Fills an encoder's capability record from the loaded libraries' description of that encoder.
 * QueryEncoderCaps resets the record, looks the encoder up by name and passes it to the audio or
 * the video reader according to its media type. Each reader walks the terminated arrays the codec
 * exposes and keeps each value once, in the order first seen.
 */
#include "EncoderCaps.h"

#include <algorithm>

#include "MediaLib.h"

namespace component {
namespace {

// Linear search, so a value already present is not added twice and the first-seen order is kept.
template <typename T>
void AddUnique(std::vector<T>& list, const T& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// The sample-rate list ends at a zero entry and the layout list at a layout with zero channels;
// two layouts of 2 channels give a single entry 2.
void ReadAudioLists(const AVCodec& codec, TEncoderCaps& caps) {
  if (codec.supported_samplerates)
    for (const int* rate = codec.supported_samplerates; *rate; ++rate)
      AddUnique(caps.SampleRates, *rate);
  if (codec.ch_layouts)
    for (const AVChannelLayout* layout = codec.ch_layouts; layout->nb_channels; ++layout)
      AddUnique(caps.ChannelCounts, layout->nb_channels);
}

void ReadVideoLists(const AVCodec& codec, TEncoderCaps& caps) {
  if (codec.supported_framerates)
    for (const AVRational* rate = codec.supported_framerates; rate->den; ++rate)
      AddUnique(caps.FrameRates, TFrameRateValue{rate->num, rate->den});
  if (!codec.pix_fmts) return;
  const AVPixFmtDescriptor* format = ml::av_pix_fmt_desc_get(codec.pix_fmts[0]);
  if (!format) return;
  // Only the first picture format is read; a chroma shift of 1 gives a multiple of 2, as in 4:2:0
  // where both shifts are 1, giving 2 by 2.
  caps.WidthMultiple = 1 << format->log2_chroma_w;
  caps.HeightMultiple = 1 << format->log2_chroma_h;
}

}  // namespace

bool QueryEncoderCaps(const std::string& encoderName, TEncoderCaps& caps) {
  // Reset first, so a failed query leaves an empty record with multiples of 1.
  caps = TEncoderCaps{};
  if (!medialib::LibrariesLoaded()) return false;
  const AVCodec* codec = ml::avcodec_find_encoder_by_name(encoderName.c_str());
  if (!codec) return false;
  caps.EncoderName = encoderName;
  caps.CodecName = ml::avcodec_get_name(codec->id);
  if (codec->type == AVMEDIA_TYPE_AUDIO) ReadAudioLists(*codec, caps);
  if (codec->type == AVMEDIA_TYPE_VIDEO) ReadVideoLists(*codec, caps);
  return true;
}

}  // namespace component
