// Brings a terminal up to date with the virtual screen, one frame at a time.
#pragma once

#include <string_view>

#include "console/terminal.hpp"
#include "console/types.hpp"

namespace zel {

using Screen = Cell[kScreenHeight][kScreenWidth];

// A PC color (0-7) as its number in ANSI order, which has red where the PC
// has blue: bits 0 and 2 swap, so the same function turns ANSI back into PC.
constexpr int AnsiColor(int pc) { return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2); }

// Worst case of one frame: every cell with its own SGR and cursor move.
inline constexpr int kFrameCapacity = kScreenWidth * kScreenHeight * 32 + 256;

struct Renderer {
  Screen shown{};                  // what the terminal shows, where `valid`
  bool valid = false;              // false: repaint every cell
  bool stale[kScreenHeight] = {};  // rows whose every cell the next frame writes again
  int cursor_x = 0, cursor_y = 0;  // the terminal's cursor, 0 when unknown
  bool pen_known = false;
  TextAttribute pen = 0;
  // The terminal's own default pen, as SGR 0 leaves it at the end of every
  // frame; no PC colors, but nothing to reset either.
  bool pen_default = false;
  // Intensity, as a Linux VT keeps it: turned on by a bright foreground
  // (90-97), off only by 22 or 0. Known with the pen.
  bool pen_intense = false;
  char frame[kFrameCapacity];
};

// The bytes that bring the terminal from `renderer.shown` to `screen`, with
// the cursor at (cursor_x, cursor_y), and the bell first when `bell` is set;
// empty when nothing changes. Only cells inside both 80x25 and `size` are
// written. The frame ends with the terminal's default pen (SGR 0), so that
// between frames the terminal holds nothing of zel's but its cells and the
// cursor. Autowrap may be on: a cell drawn in the terminal's last column is
// never followed by another glyph before the cursor is placed again, so the
// wrap that terminals defer there never comes.
//
// Few bytes: only cells that look different are drawn (a blank shows only its
// background), SGR only for what changes (or a reset and the whole pen, when
// shorter; 22 where a Linux VT would keep a bright foreground's intensity
// for a normal one), and the cursor goes by the shortest
// of CUP, CUF/CUB/CUD/CUU, CR, BS and CR LF; a gap of unchanged cells is drawn
// again instead when that is shorter and the pen fits them. Runs of blanks
// are written as blanks: ECH and EL would be shorter, but GNU screen (without
// `defbce on`, its default) erases with the default background instead of
// the current one.
std::string_view RenderFrame(Renderer& renderer, const Screen& screen, int cursor_x, int cursor_y, TerminalSize size,
                             bool bell);

// Forget what the terminal shows, so the next frame repaints it all.
inline void Invalidate(Renderer& renderer) {
  renderer.valid = false;
  renderer.cursor_x = renderer.cursor_y = 0;
  renderer.pen_known = false;
  renderer.pen_default = false;
}

// Forget what the terminal shows on rows `first` to `last` (something else
// may have written there), so the next frame writes each of their cells
// again; the cursor and the pen are forgotten with them.
inline void ForgetRows(Renderer& renderer, int first, int last) {
  for (int y = first; y <= last; ++y) {
    if (y >= 1 && y <= kScreenHeight) renderer.stale[y - 1] = true;
  }
  renderer.cursor_x = renderer.cursor_y = 0;
  renderer.pen_known = false;
  renderer.pen_default = false;
}

}  // namespace zel
