// Writes the two tray icons as .ico files (16 x 16, 32 bits per pixel with alpha):
//   make_icons OUT_DIR   ->  OUT_DIR/app.ico, OUT_DIR/app_alt.ico
// app.ico is drawn from the picture below; app_alt.ico is fully transparent, so that the
// tray icon vanishes and reappears while it blinks. Built and run by scripts/make-icons.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A clipboard (brown board, metal clip) with a written sheet of paper on it.
const char* const kPicture[16] = {
    "......####......", "..bbbb#mm#bbbb..", ".bBBB##mm##BBBb.", ".bBB#mmmmmm#BBb.",
    ".bBBwwwwwwwwBBb.", ".bBBwggggggwBBb.", ".bBBwwwwwwwwBBb.", ".bBBwggggggwBBb.",
    ".bBBwwwwwwwwBBb.", ".bBBwgggggwwBBb.", ".bBBwwwwwwwwBBb.", ".bBBwggggwwwBBb.",
    ".bBBwwwwwwwwBBb.", ".bBBBBBBBBBBBBb.", ".bbbbbbbbbbbbbb.", "................",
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

void Put16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// One icon file holding one 16 x 16 BGRA image and its AND mask (set where transparent).
std::vector<uint8_t> MakeIcon(bool transparent) {
  const int size = 16;
  const int maskStride = 4;  // 16 bits padded to 32
  const uint32_t imageBytes = 40 + size * size * 4 + size * maskStride;
  std::vector<uint8_t> out;
  Put16(out, 0), Put16(out, 1), Put16(out, 1);  // ICONDIR: reserved, type icon, one image
  out.push_back(size), out.push_back(size), out.push_back(0), out.push_back(0);
  Put16(out, 1), Put16(out, 32), Put32(out, imageBytes), Put32(out, 6 + 16);
  // BITMAPINFOHEADER; the height counts the colour rows and the mask rows.
  Put32(out, 40), Put32(out, size), Put32(out, size * 2), Put16(out, 1), Put16(out, 32);
  Put32(out, 0), Put32(out, size * size * 4 + size * maskStride);
  Put32(out, 0), Put32(out, 0), Put32(out, 0), Put32(out, 0);
  for (int y = size - 1; y >= 0; --y)  // bottom-up rows
    for (int x = 0; x < size; ++x) Put32(out, transparent ? 0 : ColourOf(kPicture[y][x]));
  for (int y = size - 1; y >= 0; --y) {
    uint32_t bits = 0;
    for (int x = 0; x < size; ++x)
      if (transparent || ColourOf(kPicture[y][x]) >> 24 == 0) bits |= 0x8000u >> x;
    out.push_back(bits >> 8), out.push_back(bits & 0xFF), out.push_back(0), out.push_back(0);
  }
  return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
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
  if (!WriteFile(dir + "/app.ico", MakeIcon(false)) || !WriteFile(dir + "/app_alt.ico", MakeIcon(true))) {
    std::perror("make_icons");
    return 1;
  }
  return 0;
}
