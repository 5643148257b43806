/*
 * Works on PictureRef, which holds up to four plane pointers with their line sizes but owns no
 * pixels. CropPicture moves the pointers to an inner corner without copying anything. PadPicture
 * uses CropPicture to locate the inner area, optionally copies a source picture into it, and
 * paints the borders in a colour. It paints by plane for 8-bit planar YUV and by whole pixel
 * groups for packed 8-bit formats. DeinterlacePicture rebuilds the odd lines of 8-bit planar YUV
 * with a five-tap vertical filter. Each function takes the pixel layout from the format's
 * descriptor.
 */
#include "Picture.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// Accepts formats that are planar, 8-bit and not RGB, with no palette, bitstream or hardware
// frames; yuv420p is one example.
bool IsPlanarYuv(const AVPixFmtDescriptor* d) {
  return d && !(d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                            AV_PIX_FMT_FLAG_HWACCEL)) &&
         (d->flags & AV_PIX_FMT_FLAG_PLANAR) && d->comp[0].depth == 8;
}

int PlaneCount(const AVPixFmtDescriptor* d) {
  int planes = 0;
  // The count is the highest plane index any component uses, plus one. So yuv420p gives 3, and
  // nv12, whose chroma components share plane 1, gives 2.
  for (int c = 0; c < d->nb_components; ++c) planes = std::max(planes, d->comp[c].plane + 1);
  return planes;
}

bool IsChromaPlane(const AVPixFmtDescriptor* d, int plane) {
  // Gray and planar RGB formats fail this test, so all their planes are offset at full resolution.
  return (plane == 1 || plane == 2) && !(d->flags & AV_PIX_FMT_FLAG_RGB) && d->nb_components >= 3;
}

void FillRect(uint8_t* plane, int linesize, int x, int y, int w, int h, uint8_t value) {
  for (int row = 0; row < h; ++row) std::memset(plane + (y + row) * linesize + x, value, w);
}

void DeinterlacePlane(uint8_t* dst, int dstLine, const uint8_t* src, int srcLine, int width,
                      int height) {
  for (int y = 0; y < height; ++y) {
    uint8_t* out = dst + y * dstLine;
    const uint8_t* cur = src + y * srcLine;
    // Even lines are copied unchanged. Each odd line is rebuilt from lines y-2 to y+2 with weights
    // -1, 4, 2, 4, -1 (summing to 8), plus 4 for rounding, then shifted right by 3; rows past the
    // plane's edges are clamped. A flat area stays flat: all 100s give 804 >> 3 = 100.
    if ((y & 1) == 0) {
      std::memcpy(out, cur, width);
      continue;
    }
    const uint8_t* m2 = src + std::max(y - 2, 0) * srcLine;
    const uint8_t* m1 = src + (y - 1) * srcLine;
    const uint8_t* p1 = src + std::min(y + 1, height - 1) * srcLine;
    const uint8_t* p2 = src + std::min(y + 2, height - 1) * srcLine;
    for (int x = 0; x < width; ++x) {
      const int v = (-m2[x] + 4 * m1[x] + 2 * cur[x] + 4 * p1[x] - p2[x] + 4) >> 3;
      out[x] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
  }
}

// Formats whose 8-bit components all lie in one plane: packed RGB (rgb24,
// bgra, ...) and packed YUV 4:2:2 (yuyv422, uyvy422, ...).
bool IsPacked8Bit(const AVPixFmtDescriptor* d) {
  if (!d || (d->flags & AV_PIX_FMT_FLAG_PLANAR) ||
      (d->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL)) ||
      d->nb_components < 3 || d->log2_chroma_h != 0)
    return false;
  for (int c = 0; c < d->nb_components; ++c)
    if (d->comp[c].depth != 8 || d->comp[c].shift != 0 || d->comp[c].plane != 0) return false;
  return true;
}

// The pad colour (Y, Cb, Cr of studio range) as the components of one
// packed pixel, alpha opaque.
void ComponentsOf(const AVPixFmtDescriptor* d, const int color[3], double values[4]) {
  const double y = color[0] & 0xFF, u = color[1] & 0xFF, v = color[2] & 0xFF;
  if (d->flags & AV_PIX_FMT_FLAG_RGB) {
    // Converts studio-range YCbCr to RGB with the BT.601 factors. For example, (16,128,128) gives
    // black, and (235,128,128) gives about 1.164 × 219 ≈ 255 on every channel.
    const double luma = 1.164 * (y - 16), cb = u - 128, cr = v - 128;
    values[0] = luma + 1.596 * cr;
    values[1] = luma - 0.813 * cr - 0.391 * cb;
    values[2] = luma + 2.018 * cb;
  } else {
    values[0] = y;
    values[1] = u;
    values[2] = v;
  }
  values[3] = 255.0;
}

// The bytes of one group of pixels that share their chroma (one pixel for
// RGB, two for packed 4:2:2) in the pad colour; the group's pixel count.
int GroupOf(const AVPixFmtDescriptor* d, const int color[3], uint8_t* group, int& bytes) {
  double values[4];
  ComponentsOf(d, color, values);
  // Each component fills its offset and every step after it within the group. For yuyv422 the
  // group is 2 pixels in 4 bytes, with Y at bytes 0 and 2, U at 1 and V at 3; rgb24 gives 1 pixel
  // in 3 bytes. Values are rounded by adding 0.5 and clamped to a byte.
  const int pixels = 1 << d->log2_chroma_w;
  bytes = d->comp[0].step * pixels;
  for (int c = 0; c < d->nb_components; ++c)
    for (int at = d->comp[c].offset; at < bytes; at += d->comp[c].step)
      group[at] = static_cast<uint8_t>(std::clamp(values[std::min(c, 3)] + 0.5, 0.0, 255.0));
  return pixels;
}

void FillGroups(uint8_t* plane, int linesize, int bytes, const uint8_t* group, int x, int y, int w,
                int h) {
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col)
      std::memcpy(plane + (y + row) * linesize + (x + col) * bytes, group, bytes);
}

// Paints the borders of a packed picture, in whole pixel groups.
void PadPacked(const PictureRef& picture, const AVPixFmtDescriptor* d, int width, int height,
               int top, int bottom, int left, int right, const int color[3]) {
  uint8_t group[16] = {};
  int bytes = 0;
  const int n = GroupOf(d, color, group, bytes);
  uint8_t* plane = picture.data[0];
  const int line = picture.linesize[0];
  // Widths are counted in whole groups and rounded down, so with 2-pixel groups a left pad of 3
  // paints only 2 pixels.
  const int groups = width / n, l = left / n, r = right / n;
  FillGroups(plane, line, bytes, group, 0, 0, groups, top);
  FillGroups(plane, line, bytes, group, 0, height - bottom, groups, bottom);
  FillGroups(plane, line, bytes, group, 0, top, l, height - top - bottom);
  FillGroups(plane, line, bytes, group, groups - r, top, r, height - top - bottom);
}

}  // namespace

PictureRef RefOf(const AVFrame* frame) {
  PictureRef ref;
  for (int i = 0; i < 4; ++i) {
    // The reference shares the frame's buffers; nothing is copied.
    ref.data[i] = frame->data[i];
    ref.linesize[i] = frame->linesize[i];
  }
  return ref;
}

bool CropPicture(const PictureRef& source, AVPixelFormat format, int top, int left,
                 PictureRef& cropped) {
  const AVPixFmtDescriptor* d = ml::av_pix_fmt_desc_get(format);
  if (!d || (d->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL)))
    return false;
  cropped = source;
  const int planes = PlaneCount(d);
  for (int p = 0; p < planes; ++p) {
    const bool chroma = IsChromaPlane(d, p);
    // Chroma offsets are scaled down by the subsampling. For yuv420p, top 10 and left 6 give
    // chroma rows 5 and columns 3.
    const int rows = chroma ? top >> d->log2_chroma_h : top;
    const int cols = chroma ? left >> d->log2_chroma_w : left;
    // Bytes per pixel: the step of the plane's first component (luma in
    // packed 4:2:2, whose chroma steps span two pixels).
    int step = 0;
    for (int c = 0; c < d->nb_components && !step; ++c)
      if (d->comp[c].plane == p) step = d->comp[c].step;
    // cropped still points into the source's buffer and keeps the source's line sizes.
    cropped.data[p] = source.data[p] + static_cast<ptrdiff_t>(rows) * source.linesize[p] + cols * step;
  }
  return true;
}

void CopyPicture(const PictureRef& dst, const PictureRef& src, AVPixelFormat format, int width,
                 int height) {
  // The const_casts are there only to match av_image_copy's parameter types.
  ml::av_image_copy(const_cast<uint8_t**>(dst.data), const_cast<int*>(dst.linesize),
                    const_cast<const uint8_t**>(src.data), src.linesize, format, width, height);
}

bool PadPicture(const PictureRef& picture, int width, int height, AVPixelFormat format, int top,
                int bottom, int left, int right, const int color[3], const PictureRef* source) {
  const AVPixFmtDescriptor* d = ml::av_pix_fmt_desc_get(format);
  const bool packed = IsPacked8Bit(d);
  if (!IsPlanarYuv(d) && !packed) return false;
  if (source) {
    PictureRef inner;
    // CropPicture cannot fail here, because formats with palette, bitstream or hardware flags were
    // already refused. The inner area is the width minus left and right, and the height minus top
    // and bottom.
    CropPicture(picture, format, top, left, inner);
    CopyPicture(inner, *source, format, width - left - right, height - top - bottom);
  }
  if (packed) {
    PadPacked(picture, d, width, height, top, bottom, left, right, color);
    return true;
  }
  // At most three planes are painted, so an alpha plane keeps its contents. color[p] is read as Y,
  // Cb and Cr for planes 0, 1 and 2.
  const int planes = std::min(PlaneCount(d), 3);
  for (int p = 0; p < planes; ++p) {
    const int sw = p ? d->log2_chroma_w : 0, sh = p ? d->log2_chroma_h : 0;
    // Plane sizes round up while the pad offsets round down. For example, width 101 with sw 1
    // gives -(-101 >> 1) = 51.
    const int w = -((-width) >> sw), h = -((-height) >> sh);
    const int t = top >> sh, b = bottom >> sh, l = left >> sw, r = right >> sw;
    const uint8_t value = static_cast<uint8_t>(color[p] & 0xFF);
    uint8_t* plane = picture.data[p];
    const int line = picture.linesize[p];
    FillRect(plane, line, 0, 0, w, t, value);
    FillRect(plane, line, 0, h - b, w, b, value);
    FillRect(plane, line, 0, t, l, h - t - b, value);
    FillRect(plane, line, w - r, t, r, h - t - b, value);
  }
  return true;
}

int DeinterlacePicture(const PictureRef& dst, const PictureRef& src, AVPixelFormat format,
                       int width, int height) {
  const AVPixFmtDescriptor* d = ml::av_pix_fmt_desc_get(format);
  // Returns -1 unless the format is 8-bit planar YUV with at most three components and both sizes
  // are multiples of 4, which keeps the chroma shifts exact. Returns 0 on success.
  if (!IsPlanarYuv(d) || d->nb_components > 3 || (width & 3) || (height & 3)) return -1;
  for (int p = 0; p < PlaneCount(d); ++p) {
    const int w = p ? width >> d->log2_chroma_w : width;
    const int h = p ? height >> d->log2_chroma_h : height;
    DeinterlacePlane(dst.data[p], dst.linesize[p], src.data[p], src.linesize[p], w, h);
  }
  return 0;
}

}  // namespace engine
