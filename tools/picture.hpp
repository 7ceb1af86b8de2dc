// Pictures of the reader's screen: the walkthrough whose screens the
// documentation shows, the SVG form of an 80x25 screen, and that form read
// back into cells, so tests can hold a terminal against the picture.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/renderer.hpp"
#include "console/vga_palette.hpp"
#include "console/virtual_terminal.hpp"

namespace zel::picture {

// One key as a user presses it; Text types its bytes as they are.
struct Stroke {
  enum Kind : std::uint8_t { Right, Left, Enter, Esc, Text } kind;
  std::string_view text = {};
};
inline constexpr Stroke kRight{Stroke::Right};
inline constexpr Stroke kLeft{Stroke::Left};
inline constexpr Stroke kEnter{Stroke::Enter};
inline constexpr Stroke kEsc{Stroke::Esc};

// A screen on the way through the reader: the keys pressed since the
// screen before it, and what the picture shows.
struct Scene {
  std::string_view name;  // the picture's file name, without ".svg"
  std::string_view title;
  std::span<const Stroke> keys;
};

// Title screen, a highlight move, a page of each article (the last one the
// end wait), then Esc: each scene follows on from the one before.
extern const std::array<Scene, 6> kWalkthrough;

// Every key from the start up to and including scene `index`.
std::vector<Stroke> KeysUpTo(std::size_t index);
// Keys as a terminal sends them (a lone Esc followed by a pause in typing).
void TypeKeys(VirtualTerminal& terminal, std::span<const Stroke> keys);
// "right", "left", "enter", "esc"; any other word is typed as it is.
Stroke ParseKey(std::string_view word);

// The reader's screen once it has taken `keys`.
struct Shot {
  Screen cells{};
  int cursor_x = 1, cursor_y = 1;
  std::optional<int> exit_status;  // set when the reader ended
};
Shot RunReaderWith(std::span<const Stroke> keys);

// The picture's geometry: one cell is 8x16 units, as on a VGA text screen.
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;
inline constexpr int kBaseline = 12;  // of text within a cell

// The standard VGA palette, by PC color number, as 0xRRGGBB.
using zel::kVgaPalette;

// The SVG picture of a screen: a background rectangle per run of cells of
// one color, exact rectangles for the full, half and half-width blocks,
// patterns for the shades, text in a monospace font for the other glyphs,
// and the cursor as an underline.
std::string Svg(const Shot& shot, std::string_view title);

// A cell as a picture shows it: blanks have no foreground.
struct PictureCell {
  char32_t glyph = U' ';
  int fg = -1;  // PC color, -1 on a blank
  int bg = -1;  // PC color, -1 where nothing was painted
  friend bool operator==(const PictureCell&, const PictureCell&) = default;
};
struct PictureScreen {
  std::array<std::array<PictureCell, kScreenWidth>, kScreenHeight> cells{};
  int cursor_x = 0, cursor_y = 0;  // 1-based; 0 when the picture has none
  const PictureCell& At(int col, int row) const {
    return cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
  }
};

// What the screen looks like, in the picture's terms.
PictureScreen ScreenOf(const Shot& shot);
// Reads a picture written by Svg; nullopt with `error` set when it is not one.
std::optional<PictureScreen> ReadSvg(std::string_view svg, std::string& error);

// The PC color with this palette entry, or -1.
int VgaColor(std::uint32_t rgb);

}  // namespace zel::picture
