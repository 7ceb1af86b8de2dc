// Screenshots held cell by cell against a screen, on a painted one of 8x16
// pixel cells.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/cell_pixels.hpp"

namespace zel::test {
namespace {

constexpr int kW = 8, kH = 16;
constexpr Palette kPalette = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                              0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr CellPos kCursor{80, 25};

// Light gray on black, but for a white on red letter, a black on light gray
// lower half block, a blank on blue and a blinking yellow letter.
struct Fixture {
  Screen screen{};
  Fixture() {
    for (auto& row : screen) {
      for (Cell& cell : row) cell = {' ', 0x07};
    }
    screen[0][0] = {'A', 0x4F};
    screen[0][1] = {0xDC, 0x70};
    screen[0][2] = {' ', 0x17};
    screen[0][3] = {'B', 0x8E};
  }
};

void Fill(Image& image, int col, int row, const std::function<bool(int, int)>& where, std::uint32_t color) {
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const int at = ((row - 1) * kH + y) * image.width + (col - 1) * kW + x;
      if (where(x, y)) image.pixels[static_cast<std::size_t>(at)] = color;
    }
  }
}
bool Everywhere(int, int) { return true; }
bool LowerHalf(int, int y) { return y >= kH / 2; }
bool UpperHalf(int, int y) { return y < kH / 2; }
bool Stroke(int x, int y) { return x == 3 && y > 2 && y < 12; }  // a letter's foreground

// The screen as a terminal shows it, each letter a stroke in its foreground.
Image Paint(const Screen& screen, bool blink_on = true) {
  constexpr int kWidth = kScreenWidth * kW, kHeight = kScreenHeight * kH;
  Image image{kWidth, kHeight, std::vector<std::uint32_t>(kWidth * kHeight)};
  for (int row = 1; row <= kScreenHeight; ++row) {
    for (int col = 1; col <= kScreenWidth; ++col) {
      const Cell cell = screen[row - 1][col - 1];
      const std::uint32_t fg = kPalette[static_cast<std::size_t>(Foreground(cell.attribute))];
      Fill(image, col, row, Everywhere, kPalette[static_cast<std::size_t>(Background(cell.attribute))]);
      if (Blinks(cell.attribute) && !blink_on) continue;
      if (cell.glyph == 0xDC) Fill(image, col, row, LowerHalf, fg);
      else if (cell.glyph != ' ') Fill(image, col, row, Stroke, fg);
    }
  }
  return image;
}

TEST(CellPixels, AScreenAsATerminalPaintsItLooksRight) {
  const Fixture f;
  EXPECT_EQ(PixelDifferences(Paint(f.screen), f.screen, kCursor, kPalette), "");
  EXPECT_EQ(PixelDifferences(Paint(f.screen, false), f.screen, kCursor, kPalette), "") << "blinking letter off";
}

TEST(CellPixels, NamesTheCellThatLooksWrong) {
  // clang-format off
  const struct {
    const char* what;
    CellPos cell;
    std::function<bool(int, int)> where;
    std::uint32_t color;
    std::string fault;  // "" where it still looks right
  } cases[] = {
      {"a blank on black", {3, 1}, Everywhere, kPalette[0],
       "cell 3,1 (the virtual console has ' ' fg 7 bg 1): pixel 0,0"},
      {"a letter without its foreground", {1, 1}, Everywhere, kPalette[4],
       "cell 1,1 (the virtual console has 'A' fg 15 bg 4): no pixel in the foreground"},
      {"a letter with a third color", {1, 1}, [](int x, int y) { return x == 0 && y == 0; }, kPalette[2],
       "neither foreground nor background"},
      {"the upper half lit", {2, 1}, UpperHalf, kPalette[0], "cell 2,1"},
      {"the lower half unlit", {2, 1}, LowerHalf, kPalette[7], "cell 2,1"},
      {"a blinking letter in another color", {4, 1}, Stroke, kPalette[15], "cell 4,1"},
      {"the row past the split, rounded", {2, 1}, [](int, int y) { return y == kH / 2 - 1; }, kPalette[0], ""},
      {"the cursor's cell", kCursor, Everywhere, kPalette[15], ""},
  };
  // clang-format on
  const Fixture f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Image image = Paint(f.screen);
    Fill(image, c.cell.col, c.cell.row, c.where, c.color);
    const std::string differences = PixelDifferences(image, f.screen, kCursor, kPalette);
    if (c.fault.empty()) EXPECT_EQ(differences, "");
    else EXPECT_NE(differences.find(c.fault), std::string::npos) << differences;
  }
}

TEST(CellPixels, AWindowOfPartCellsIsRefused) {
  const Fixture f;
  Image image = Paint(f.screen);
  image.width -= 1;
  EXPECT_NE(PixelDifferences(image, f.screen, kCursor, kPalette).find("not a whole number of cells"),
            std::string::npos);
}

}  // namespace
}  // namespace zel::test
