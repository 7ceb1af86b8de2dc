// Pictures of the reader's screen: the SVG form of an 80x25 screen, and that
// form read back into cells, so that a test can hold each committed picture
// against what the reader draws now. The screens the documentation shows
// are the walkthrough's scenes (tests/support/walkthrough.hpp).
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
#include "screen_shot.hpp"

namespace zel::picture {

// The reader's screen once it has taken some keys (tests/support/screen_shot.hpp).
using test::Shot;

// The picture's geometry: one cell is 8x16 units, as on a VGA text screen.
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;
inline constexpr int kBaseline = 12;  // of text within a cell

// The SVG picture of a screen: a background rectangle per run of cells of
// one color, exact rectangles for the full, half and half-width blocks,
// patterns for the shades, text in a monospace font for the other glyphs,
// and the cursor as an underline.
std::string Svg(const Shot& shot, std::string_view title);

// The screen as the web page shows it before its scripts have run (the
// block that web/site/index.html holds between kFirstScreenStart and
// kFirstScreenEnd): a grid of 80x25 cells in runs, each run an element that
// spans its cells, with classes for its colors (f<PC color>, b<PC color>)
// and, for a block or shade, its glyph (g<Unicode code point, hex>), drawn
// by the page's style (a blank has none); any other glyph is a cell of its
// own holding its character. The cursor is an underline at (--x, --y). The whole is hidden
// from screen readers, and no block glyph is text in it.
std::string FirstScreenHtml(const Shot& shot);
inline constexpr std::string_view kFirstScreenStart =
    "<!-- The first title screen, as the reader draws it (tools/zel_picture --page): -->\n";
inline constexpr std::string_view kFirstScreenEnd = "<!-- (end of the first title screen) -->";
// `page` with the block between those two lines replaced by `html`; nullopt
// when the page has no such block.
std::optional<std::string> WithFirstScreen(std::string_view page, std::string_view html);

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
