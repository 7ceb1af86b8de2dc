#include "support/cell_pixels.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>

#include "console/cp437.hpp"
#include "support/utf8.hpp"

namespace zel::test {
namespace {

constexpr int kCellsListed = 6;

// The part of its cell a block lights; a blank lights none of it.
enum class Part { None, All, Lower, Upper, Left, Right };

constexpr struct {
  char32_t glyph;
  Part part;
} kBlocks[] = {
    {U'\u2588', Part::All},  {U'\u2584', Part::Lower}, {U'\u2580', Part::Upper},
    {U'\u258C', Part::Left}, {U'\u2590', Part::Right},
};

// The part `cell` lights, or nullopt for a glyph with a shape of the font's.
std::optional<Part> PartOf(Cell cell) {
  if (IsBlankGlyph(cell.glyph)) return Part::None;
  for (const auto& block : kBlocks) {
    if (block.glyph == kCp437ToUnicode[cell.glyph]) return block.part;
  }
  return std::nullopt;
}

// One cell of the screenshot: `w` by `h` pixels from (x0, y0).
struct CellShot {
  const Image& image;
  int x0, y0, w, h;
  std::uint32_t At(int x, int y) const { return image.At(x0 + x, y0 + y); }

  bool Lit(Part part, int x, int y) const {
    switch (part) {
      case Part::None: return false;
      case Part::All: return true;
      case Part::Lower: return y >= h / 2;
      case Part::Upper: return y < h / 2;
      case Part::Left: return x < w / 2;
      case Part::Right: return x >= w / 2;
    }
    return false;
  }
  // Within 3 pixels' rounding of the split between a half block's halves.
  bool NearSplit(Part part, int x, int y) const {
    if (part == Part::Lower || part == Part::Upper) return std::abs(2 * y + 1 - h) <= 3;
    if (part == Part::Left || part == Part::Right) return std::abs(2 * x + 1 - w) <= 3;
    return false;
  }

  // "" when the cell shows `part` lit in `fg` on `bg`.
  std::string Rectangle(Part part, std::uint32_t fg, std::uint32_t bg) const {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (!NearSplit(part, x, y) && At(x, y) != (Lit(part, x, y) ? fg : bg)) {
          return "pixel " + std::to_string(x) + "," + std::to_string(y) + " of the cell is of the wrong color";
        }
      }
    }
    return "";
  }
  // "" when the cell has only `fg` and `bg` in it, and `fg` unless it may be off.
  std::string Glyph(std::uint32_t fg, std::uint32_t bg, bool fg_may_be_off) const {
    std::set<std::uint32_t> colors;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) colors.insert(At(x, y));
    }
    for (const std::uint32_t c : colors) {
      if (c != fg && c != bg) return "a pixel neither foreground nor background";
    }
    return fg_may_be_off || colors.contains(fg) ? "" : "no pixel in the foreground color";
  }
};

std::string Fault(const CellShot& shot, Cell want, const Palette& palette) {
  const std::uint32_t bg = palette[static_cast<std::size_t>(Background(want.attribute))];
  const std::uint32_t fg = palette[static_cast<std::size_t>(Foreground(want.attribute))];
  const bool blinks = !IsBlankGlyph(want.glyph) && Blinks(want.attribute);
  const std::optional<Part> part = PartOf(want);
  if (!part) return shot.Glyph(fg, bg, blinks);
  const std::string fault = shot.Rectangle(*part, fg, bg);
  return blinks && shot.Rectangle(Part::None, fg, bg).empty() ? "" : fault;
}

std::string Describe(Cell cell) {
  std::string out = "'";
  AppendUtf8(out, kCp437ToUnicode[cell.glyph]);
  out += "' fg " + std::to_string(Foreground(cell.attribute)) + " bg " + std::to_string(Background(cell.attribute));
  return Blinks(cell.attribute) ? out + " blinking" : out;
}

}  // namespace

std::string PixelDifferences(const Image& shot, const Screen& want, CellPos cursor, const Palette& palette) {
  if (shot.width % kScreenWidth != 0 || shot.height % kScreenHeight != 0) {
    return "  the window is " + std::to_string(shot.width) + "x" + std::to_string(shot.height) +
           " pixels, not a whole number of cells\n";
  }
  const int w = shot.width / kScreenWidth, h = shot.height / kScreenHeight;
  std::string out;
  int count = 0;
  for (int row = 1; row <= kScreenHeight; ++row) {
    for (int col = 1; col <= kScreenWidth; ++col) {
      if (CellPos{col, row} == cursor) continue;
      const CellShot cell{shot, (col - 1) * w, (row - 1) * h, w, h};
      const Cell expected = want[row - 1][col - 1];
      const std::string fault = Fault(cell, expected, palette);
      if (!fault.empty() && ++count <= kCellsListed) {
        char centre[16];
        std::snprintf(centre, sizeof centre, "#%06X", cell.At(w / 2, h / 2));
        out += "  cell " + std::to_string(col) + "," + std::to_string(row) + " (the virtual console has " +
               Describe(expected) + "): " + fault + ", centre " + centre + "\n";
      }
    }
  }
  if (count > kCellsListed) out += "  ... " + std::to_string(count) + " cells in all\n";
  return out;
}

}  // namespace zel::test
