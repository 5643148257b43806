// Finding the black borders (bars) that a video's pictures carry: pictures
// spread over the whole file are decoded and the rows and columns that stay
// black at each edge in all of them are the borders. Reads through the
// binding like the probe; toolkit-free.
#pragma once

#include <string>

namespace component {

struct TBlackBorders {
  int Top = 0, Bottom = 0, Left = 0, Right = 0;
  bool operator==(const TBlackBorders&) const = default;
};

// The borders of one picture's luma plane (8 bits per sample). A row or
// column is black when its mean is at most 32 and no sample exceeds 48
// (the ringing of a compressed bar's edge stays below that).
// A picture that is black all over (a fade, a dark scene), or in which no
// row or no column stands out from black, has no borders of its own: it
// gives false.
bool PictureBorders(const unsigned char* luma, int lineSize, int width, int height,
                    TBlackBorders& borders);

// Decodes `samples` key pictures of the file's first video stream, spread
// evenly over its duration (the key picture at or before each point), and
// returns at each edge the rows or columns that are
// black in every picture that is not black all over. No borders when the
// file cannot be read, has no video in a planar YUV or grey format, or
// no picture shows anything but black.
TBlackBorders DetectBlackBorders(const std::string& fileName, int samples = 12);

}  // namespace component
