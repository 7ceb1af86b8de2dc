// What a terminal shows, as a second libvterm fed from a PtySession's output,
// and the floor of bytes any program must send to change one picture into
// another.
#pragma once

#include <vterm.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/vterm_screen.hpp"

namespace zel::bench {

// One cell as it looks: glyphs, colors, attributes.
struct Look {
  std::uint32_t chars[VTERM_MAX_CHARS_PER_CELL];
  int width;
  VTermColor fg, bg;
  VTermScreenCellAttrs attrs;
};

// The pen: what the next glyph is drawn with.
struct Pen {
  VTermColor fg, bg;
  bool bold = false, italic = false, blink = false, reverse = false, strike = false;
  int underline = 0;
};

struct Picture {
  int cols = 0, rows = 0;
  std::vector<Look> cells;             // row by row
  int cursor_col = 0, cursor_row = 0;  // 0-based
  Pen pen;
  const Look& At(int col, int row) const { return cells[static_cast<std::size_t>(row * cols + col)]; }
};

// The tests' libvterm terminal following every byte a program wrote; it
// also turns keys into the bytes this terminal would send for them in the
// modes the program has set (cursor keys in normal or application mode).
class Mirror {
 public:
  Mirror(int cols, int rows);
  Mirror(const Mirror&) = delete;
  Mirror& operator=(const Mirror&) = delete;

  // Feeds what `output` holds beyond what was fed before.
  void Follow(const std::string& output);
  Picture Take() const;
  std::string Key(VTermKey key);

 private:
  test::VtermScreen terminal_;
  std::size_t fed_ = 0;
  std::string replies_;
};

// Whether two cells look different; a blank shows only its background.
bool LooksDifferent(const Look& a, const Look& b);

// The fewest bytes that turn `before` into `after`: for each run of changed
// cells a cursor move (the cheapest of CUP, CHA, VPA, CUF/CUB/CUD/CUU, CR,
// LF and BS), the SGR parameters that change, and the glyphs' UTF-8 bytes; an
// unchanged gap inside a run is either jumped or rewritten, whichever is
// cheaper; at the end the cursor goes where `after` has it. Cells that look
// the same (a blank whose foreground alone differs) are not counted.
long Floor(const Picture& before, const Picture& after);

// Cells that look different.
int ChangedCells(const Picture& before, const Picture& after);

// One row of the picture as UTF-8.
std::string RowText(const Picture& picture, int row);

}  // namespace zel::bench
