// The capability lists of the loaded libraries' encoders, as the output
// presets read them.
#include <gtest/gtest.h>

#include <algorithm>

#include "EncoderCaps.h"
#include "FixtureMaker.h"

namespace {

// A linear search, enough for the short capability lists.
bool Has(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// One `caps` object is reused for every query, so each successful query must replace all the
// lists: mpeg1video has to show empty SampleRates after ac3 filled them.
TEST(EncoderCaps, ListsTheEncodersOwnValues) {
  ASSERT_TRUE(fixtures::EnsureLibraries());
  TEncoderCaps caps;
  ASSERT_TRUE(component::QueryEncoderCaps("libmp3lame", caps));
  EXPECT_EQ(caps.CodecName, "mp3");
  EXPECT_TRUE(Has(caps.SampleRates, 48000) && Has(caps.SampleRates, 8000));
  // Rates the encoder does not list must be absent, so the list holds the encoder's own values
  // rather than a general range.
  EXPECT_FALSE(Has(caps.SampleRates, 54000) || Has(caps.SampleRates, 96000));
  EXPECT_EQ(caps.ChannelCounts, (std::vector<int>{1, 2}));
  EXPECT_TRUE(caps.FrameRates.empty());

  ASSERT_TRUE(component::QueryEncoderCaps("ac3", caps));
  EXPECT_EQ(caps.SampleRates, (std::vector<int>{48000, 44100, 32000}));

  ASSERT_TRUE(component::QueryEncoderCaps("mpeg1video", caps));
  EXPECT_TRUE(caps.SampleRates.empty());
  ASSERT_FALSE(caps.FrameRates.empty());
  EXPECT_EQ(caps.FrameRates.front(), (TFrameRateValue{24000, 1001}));
  EXPECT_EQ(caps.WidthMultiple, 2) << "4:2:0 pictures";
  EXPECT_EQ(caps.HeightMultiple, 2);

  ASSERT_TRUE(component::QueryEncoderCaps("rawvideo", caps));
  EXPECT_EQ(caps.WidthMultiple, 1) << "no picture format list";

  ASSERT_TRUE(component::QueryEncoderCaps("libopencore_amrnb", caps))
      << "the codec library built with the AMR-NB encoder";
  EXPECT_EQ(caps.CodecName, "amr_nb");

  // A failed query returns false and leaves CodecName empty, so the name from the previous query
  // does not survive.
  EXPECT_FALSE(component::QueryEncoderCaps("no-such-encoder", caps));
  EXPECT_TRUE(caps.CodecName.empty());
}

}  // namespace
