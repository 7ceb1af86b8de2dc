// What a terminal shows, as read back from it (libvterm, tmux, the Linux
// console, a model of the Linux VT), held against the virtual console's
// screen: the one comparison of every test that reads a terminal. A blank
// shows only its background; every other cell its glyph, its colors and,
// where the terminal tells, whether it blinks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/renderer.hpp"

namespace zel::test {

// What a cell's color reads as besides the PC colors 0-15.
inline constexpr int kDefaultColor = -1;  // no SGR color was set
inline constexpr int kOtherColor = -2;    // a 256-color index or RGB outside the 16

// An ANSI color 0-15 (red = 1, bright from 8) as a PC color (blue = 1),
// by the renderer's own table.
constexpr int PcFromAnsi(int ansi) { return AnsiColor(ansi & 7) | (ansi & 8); }

// A 1-based screen position.
struct CellPos {
  int col = 0;
  int row = 0;
  friend bool operator==(const CellPos&, const CellPos&) = default;
  friend std::ostream& operator<<(std::ostream& out, const CellPos& pos) {
    return out << "(" << pos.col << "," << pos.row << ")";
  }
};

// A cell as a terminal shows it.
struct SeenCell {
  char32_t glyph = U' ';   // 0: the right half of a wide glyph
  int fg = kDefaultColor;  // a PC color, kDefaultColor or kOtherColor
  int bg = kDefaultColor;
  std::optional<bool> blink;  // nullopt where the terminal does not tell
  friend bool operator==(const SeenCell&, const SeenCell&) = default;
};

// A terminal's screen and its cursor.
class SeenScreen {
 public:
  explicit SeenScreen(int cols = kScreenWidth, int rows = kScreenHeight)
      : cols_(cols), rows_(rows), cells_(static_cast<std::size_t>(cols * rows)) {}
  int Cols() const { return cols_; }
  int Rows() const { return rows_; }
  // 1-based, as the terminal counts.
  SeenCell& At(int col, int row) { return cells_[Index(col, row)]; }
  const SeenCell& At(int col, int row) const { return cells_[Index(col, row)]; }
  CellPos cursor{1, 1};

 private:
  std::size_t Index(int col, int row) const { return static_cast<std::size_t>((row - 1) * cols_ + col - 1); }
  int cols_, rows_;
  std::vector<SeenCell> cells_;
};

// Every row's glyphs as UTF-8, each closed by '|'.
std::string ScreenText(const SeenScreen& seen);

// Whether a cell looks like the virtual console's `want`.
bool LooksSame(const SeenCell& seen, Cell want);
// How it differs; "" when it looks the same.
std::string CellDifference(const SeenCell& seen, Cell want);

// Whether the terminal shows the virtual console's screen `want` in the part
// of both that it shows (its top left, 80x25 at most), and, when one is
// given, the cursor held inside that part.
bool Matches(const SeenScreen& seen, const Screen& want, std::optional<CellPos> cursor = std::nullopt);

// How it differs: runs of neighbouring cells in a row that differ alike,
// the cursor, then both screens. "" when it shows it.
std::string Differences(const SeenScreen& seen, const Screen& want, std::optional<CellPos> cursor = std::nullopt);

inline ::testing::AssertionResult Shows(const SeenScreen& seen, const Screen& want,
                                        std::optional<CellPos> cursor = std::nullopt) {
  if (Matches(seen, want, cursor)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the terminal does not show the virtual console's screen:\n"
                                       << Differences(seen, want, cursor);
}

}  // namespace zel::test
