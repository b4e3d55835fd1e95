// Writes the two tray icons as .ico files, 32 bits per pixel with alpha:
//   make_icons OUT_DIR   ->  OUT_DIR/app.ico, OUT_DIR/app_alt.ico
// app.ico holds the picture below drawn at every size the system asks for: 16, 20, 24 and
// 32 pixels for the tray at 100, 125, 150 and 200 percent, and 40, 48 and 64 for the
// About box and the window's large icon. app_alt.ico is fully transparent at the tray's
// sizes, so that the tray icon vanishes and reappears while it blinks. Built and run by
// scripts/make-icons (with zlib).
//
// The images of 32 pixels and more of app.ico are stored as PNG, which the system reads
// in icons from Windows Vista on and which takes a few hundred bytes where the bitmap
// takes up to 17 KB. The images below 32 pixels, and every image of app_alt.ico, stay
// bitmaps with an AND mask: they are small, and every loader reads them.
// The output depends only on this file and zlib's level-9 deflate, so that running the
// script again gives the same bytes.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A clipboard (brown board, metal clip) with a written sheet of paper on it, as filled
// rectangles on a 16 x 16 grid, painted in order. At 16 pixels it is the picture
//   ......####......  ..bbbb#mm#bbbb..  .bBBB##mm##BBBb.  .bBB#mmmmmm#BBb.
//   .bBBwwwwwwwwBBb.  .bBBwggggggwBBb.  ...               .bbbbbbbbbbbbbb.
// Each edge lands on a whole pixel at every size, so every size is crisp.
struct Shape {
  int left, top, right, bottom;  // grid units; right and bottom exclusive
  char colour;
  bool line;  // a stroke of writing: one grid unit high, kept one pixel per 16
};
const Shape kShapes[] = {
    {2, 1, 14, 15, 'b', false}, {1, 2, 15, 15, 'b', false},  // board edge, rounded corners
    {2, 2, 14, 14, 'B', false},                              // board
    {4, 4, 12, 13, 'w', false},                              // paper
    {5, 5, 11, 6, 'g', true},   {5, 7, 11, 8, 'g', true},   {5, 9, 10, 10, 'g', true},
    {5, 11, 9, 12, 'g', true},                                                          // writing
    {6, 0, 10, 2, '#', false},  {5, 2, 11, 3, '#', false},  {4, 3, 12, 4, '#', false},  // clip
    {7, 1, 9, 3, 'm', false},   {5, 3, 11, 4, 'm', false},                              // its metal
};

uint32_t ColourOf(char c) {  // 0xAARRGGBB
  switch (c) {
    case '#':
      return 0xFF404850;  // clip outline
    case 'm':
      return 0xFFB8C4CC;  // clip metal
    case 'b':
      return 0xFF5A3A1C;  // board edge
    case 'B':
      return 0xFFA8703A;  // board
    case 'w':
      return 0xFFFFFFFF;  // paper
    case 'g':
      return 0xFF6C7A89;  // writing
    default:
      return 0x00000000;  // transparent
  }
}

// A grid line at size pixels, rounded symmetrically about the middle so that the picture
// stays centred and its left and right edges as thick as each other.
int Scale(int unit, int size) {
  int twice = (unit - 8) * size * 2 / 16;  // twice the offset from the middle, in pixels
  int offset = twice >= 0 ? (twice + 1) / 2 : -((-twice + 1) / 2);
  return size / 2 + offset;
}

std::vector<uint32_t> Draw(int size, bool transparent) {
  std::vector<uint32_t> pixels(size * size, 0);
  if (transparent) return pixels;
  for (const Shape& shape : kShapes) {
    int top = Scale(shape.top, size);
    int bottom = shape.line ? top + (size >= 32 ? size / 16 : 1) : Scale(shape.bottom, size);
    for (int y = top; y < bottom; ++y)
      for (int x = Scale(shape.left, size); x < Scale(shape.right, size); ++x)
        pixels[y * size + x] = ColourOf(shape.colour);
  }
  return pixels;
}

void Put16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back((v >> shift) & 0xFF);
}

// A BITMAPINFOHEADER image: BGRA rows bottom-up, then the AND mask (set where
// transparent), one bit a pixel with rows padded to 32 bits.
std::vector<uint8_t> BitmapImage(const std::vector<uint32_t>& pixels, int size) {
  std::vector<uint8_t> out;
  int maskStride = (size + 31) / 32 * 4;
  // The height counts the colour rows and the mask rows.
  Put32(out, 40), Put32(out, size), Put32(out, size * 2), Put16(out, 1), Put16(out, 32);
  Put32(out, 0), Put32(out, size * size * 4 + size * maskStride);
  Put32(out, 0), Put32(out, 0), Put32(out, 0), Put32(out, 0);
  for (int y = size - 1; y >= 0; --y)
    for (int x = 0; x < size; ++x) Put32(out, pixels[y * size + x]);
  for (int y = size - 1; y >= 0; --y) {
    std::vector<uint8_t> row(maskStride, 0);
    for (int x = 0; x < size; ++x)
      if (pixels[y * size + x] >> 24 == 0) row[x / 8] |= 0x80u >> (x % 8);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutBigEndian32(out, static_cast<uint32_t>(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  PutBigEndian32(out, static_cast<uint32_t>(crc));
}

// A PNG image: 8-bit RGBA, not interlaced, rows top-down each led by filter 0 (none:
// the flat rectangles compress as well without a filter). Empty when zlib fails.
std::vector<uint8_t> PngImage(const std::vector<uint32_t>& pixels, int size) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);
    for (int x = 0; x < size; ++x) {
      uint32_t p = pixels[y * size + x];
      raw.push_back((p >> 16) & 0xFF), raw.push_back((p >> 8) & 0xFF), raw.push_back(p & 0xFF);
      raw.push_back(p >> 24);
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return {};
  packed.resize(packedSize);
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian32(header, size), PutBigEndian32(header, size);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // bit depth, RGBA, deflate, filter set 0, no interlace
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", {});
  return out;
}

// One icon file holding one image per size: PNG from pngFrom pixels on, bitmaps below.
std::vector<uint8_t> MakeIcon(const std::vector<int>& sizes, bool transparent, int pngFrom) {
  std::vector<std::vector<uint8_t>> images;
  for (int size : sizes) {
    std::vector<uint32_t> pixels = Draw(size, transparent);
    images.push_back(size >= pngFrom ? PngImage(pixels, size) : BitmapImage(pixels, size));
    if (images.back().empty()) return {};
  }
  std::vector<uint8_t> out;
  Put16(out, 0), Put16(out, 1), Put16(out, static_cast<unsigned>(sizes.size()));  // ICONDIR
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    // ICONDIRENTRY: width, height, no palette, reserved, planes, bits, bytes, offset
    out.push_back(sizes[i]), out.push_back(sizes[i]), out.push_back(0), out.push_back(0);
    uint32_t bytes = static_cast<uint32_t>(images[i].size());
    Put16(out, 1), Put16(out, 32), Put32(out, bytes), Put32(out, offset);
    offset += bytes;
  }
  for (const std::vector<uint8_t>& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons OUT_DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  const std::vector<int> traySizes = {16, 20, 24, 32};
  const std::vector<int> allSizes = {16, 20, 24, 32, 40, 48, 64};
  const int kPngFrom = 32;  // app.ico's images of this size and more are PNG
  const int kNever = 1 << 30;
  if (!WriteFile(dir + "/app.ico", MakeIcon(allSizes, false, kPngFrom)) ||
      !WriteFile(dir + "/app_alt.ico", MakeIcon(traySizes, true, kNever))) {
    std::perror("make_icons");
    return 1;
  }
  return 0;
}
