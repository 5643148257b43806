// What an encoder of the loaded libraries takes, as plain values: the record
// the output presets fit chosen values to. It needs no library to be read.
#pragma once

#include <string>
#include <vector>

struct TFrameRateValue {
  int Num = 0, Den = 1;
  bool operator==(const TFrameRateValue&) const = default;
};

struct TFrameSizeValue {
  int Width = 0, Height = 0;
  bool operator==(const TFrameSizeValue&) const = default;
};

struct TEncoderCaps {
  std::string EncoderName;                  // "libmp3lame"
  std::string CodecName;                    // "mp3" for libmp3lame, "amr_nb" for libopencore_amrnb
  std::vector<int> SampleRates;             // empty: any rate
  std::vector<int> ChannelCounts;           // empty: any count
  std::vector<TFrameRateValue> FrameRates;  // empty: any rate
  std::vector<TFrameSizeValue> FrameSizes;  // empty: any size the alignment allows
  int WidthMultiple = 1;                    // of the picture format's chroma planes
  int HeightMultiple = 1;
};
