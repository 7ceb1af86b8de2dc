#include "screen_floor.hpp"

#include "support/pty_session.hpp"

#include <algorithm>
#include <cstring>

namespace zel::bench {
namespace {

int Digits(int n) { return n >= 1000 ? 4 : n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// "ESC [ n X" with n left out when it is 1.
int Csi(int n) { return 3 + (n == 1 ? 0 : Digits(n)); }

int Utf8Length(std::uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

int GlyphBytes(const Look& look) {
  if (look.chars[0] == 0) return 1;  // an erased cell: a blank
  int n = 0;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && look.chars[i] != 0; ++i) n += Utf8Length(look.chars[i]);
  return n;
}

bool IsBlank(const Look& look) {
  return (look.chars[0] == 0 || (look.chars[0] == U' ' && look.chars[1] == 0)) && look.attrs.underline == 0 &&
         look.attrs.strike == 0;
}

bool SameColor(const VTermColor& a, const VTermColor& b) {
  const bool default_a = (a.type & (VTERM_COLOR_DEFAULT_FG | VTERM_COLOR_DEFAULT_BG)) != 0;
  const bool default_b = (b.type & (VTERM_COLOR_DEFAULT_FG | VTERM_COLOR_DEFAULT_BG)) != 0;
  if (default_a || default_b) return default_a == default_b;
  if (VTERM_COLOR_IS_INDEXED(&a) != VTERM_COLOR_IS_INDEXED(&b)) return false;
  if (VTERM_COLOR_IS_INDEXED(&a)) return a.indexed.idx == b.indexed.idx;
  return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
}

// The color a blank shows.
const VTermColor& ShownBackground(const VTermColor& fg, const VTermColor& bg, bool reverse) {
  return reverse ? fg : bg;
}

// Bytes of the SGR parameter that selects `c` as foreground or background.
int ColorParam(const VTermColor& c, bool foreground) {
  if ((c.type & (VTERM_COLOR_DEFAULT_FG | VTERM_COLOR_DEFAULT_BG)) != 0) return 2;  // 39, 49
  if (VTERM_COLOR_IS_INDEXED(&c)) {
    const int i = c.indexed.idx;
    if (i < 8) return 2;                    // 3x, 4x
    if (i < 16) return foreground ? 2 : 3;  // 9x, 10x
    return 5 + Digits(i);                   // 38;5;n
  }
  return 5 + Digits(c.rgb.red) + Digits(c.rgb.green) + Digits(c.rgb.blue) + 2;  // 38;2;r;g;b
}

bool IsDefault(const VTermColor& c) { return (c.type & (VTERM_COLOR_DEFAULT_FG | VTERM_COLOR_DEFAULT_BG)) != 0; }

// Bytes of one SGR sequence with these parameter lengths.
int Sgr(const int* params, int n) {
  if (n == 0) return 0;
  int bytes = 3 + (n - 1);
  for (int i = 0; i < n; ++i) bytes += params[i];
  return bytes;
}

struct Drawer {
  Pen pen;
  int col, row;
  int cols;
  long bytes = 0;

  // The cheapest change of pen that draws `look` as it should look.
  int PenCost(const Look& look, Pen* next) const {
    Pen want = pen;
    if (IsBlank(look)) {
      const VTermColor& shown = ShownBackground(look.fg, look.bg, look.attrs.reverse);
      if (SameColor(ShownBackground(pen.fg, pen.bg, pen.reverse), shown)) {
        *next = pen;
        return 0;
      }
      (pen.reverse ? want.fg : want.bg) = shown;
      *next = want;
      const int param[] = {ColorParam(shown, pen.reverse)};
      return Sgr(param, 1);
    }
    want.fg = look.fg;
    want.bg = look.bg;
    want.bold = look.attrs.bold;
    want.italic = look.attrs.italic;
    want.blink = look.attrs.blink;
    want.reverse = look.attrs.reverse;
    want.strike = look.attrs.strike;
    want.underline = look.attrs.underline;
    *next = want;
    // Only what changes, or a reset and what is not the default.
    int changed[8], n = 0;
    int fresh[9], m = 1;
    fresh[0] = 1;  // 0
    auto flag = [&](bool had, bool has, int on, int off) {
      if (had != has) changed[n++] = has ? on : off;
      if (has) fresh[m++] = on;
    };
    flag(pen.bold, want.bold, 1, 2);
    flag(pen.italic, want.italic, 1, 2);
    flag(pen.blink, want.blink, 1, 2);
    flag(pen.reverse, want.reverse, 1, 2);
    flag(pen.strike, want.strike, 1, 2);
    flag(pen.underline != 0, want.underline != 0, want.underline == 2 ? 2 : 1, 2);
    if (!SameColor(pen.fg, want.fg)) changed[n++] = ColorParam(want.fg, true);
    if (!SameColor(pen.bg, want.bg)) changed[n++] = ColorParam(want.bg, false);
    if (!IsDefault(want.fg)) fresh[m++] = ColorParam(want.fg, true);
    if (!IsDefault(want.bg)) fresh[m++] = ColorParam(want.bg, false);
    return std::min(Sgr(changed, n), Sgr(fresh, m));
  }

  // Bytes of drawing `look` at the cursor, without drawing it.
  int DrawCost(const Look& look) const {
    Pen next;
    return PenCost(look, &next) + GlyphBytes(look);
  }

  void Draw(const Look& look) {
    Pen next;
    bytes += PenCost(look, &next) + GlyphBytes(look);
    pen = next;
    col = std::min(col + std::max(look.width, 1), cols - 1);  // stays on the last column
  }

  void MoveTo(int to_col, int to_row) {
    bytes += MoveCost(col, row, to_col, to_row);
    col = to_col;
    row = to_row;
  }

  static int Horizontal(int from, int to) {
    if (from == to) return 0;
    int best = 3 + Digits(to + 1);       // CHA
    if (to == 0) return 1;               // CR
    best = std::min(best, 1 + Csi(to));  // CR, CUF
    if (to > from) best = std::min(best, Csi(to - from));
    if (to < from) best = std::min({best, from - to, Csi(from - to)});  // BS..., CUB
    return best;
  }

  static int Vertical(int from, int to) {
    if (from == to) return 0;
    const int vpa = 3 + Digits(to + 1);
    if (to > from) return std::min({vpa, to - from, Csi(to - from)});  // LF..., CUD
    return std::min({vpa, 2 * (from - to), Csi(from - to)});           // RI..., CUU
  }

  static int MoveCost(int from_col, int from_row, int to_col, int to_row) {
    if (from_col == to_col && from_row == to_row) return 0;
    int cup = 3;  // ESC [ H
    if (to_row > 0 || to_col > 0) cup += Digits(to_row + 1);
    if (to_col > 0) cup += 1 + Digits(to_col + 1);
    return std::min(cup, Vertical(from_row, to_row) + Horizontal(from_col, to_col));
  }
};

}  // namespace

Mirror::Mirror(int cols, int rows) : terminal_(cols, rows) {
  terminal_.OnReply([this](std::string_view bytes) { replies_.append(bytes); });
}

void Mirror::Follow(const std::string& output) {
  if (output.size() > fed_) terminal_.Feed(std::string_view(output).substr(fed_));
  fed_ = output.size();
  replies_.clear();  // the session's own emulator answers the program
}

std::string Mirror::Key(VTermKey key) {
  replies_.clear();
  vterm_keyboard_key(terminal_.Vterm(), key, VTERM_MOD_NONE);
  std::string bytes;
  bytes.swap(replies_);
  return bytes;
}

Picture Mirror::Take() const {
  VTerm* vt = terminal_.Vterm();
  VTermScreen* screen = vterm_obtain_screen(vt);
  Picture p;
  vterm_get_size(vt, &p.rows, &p.cols);
  p.cells.resize(static_cast<std::size_t>(p.rows * p.cols));
  for (int row = 0; row < p.rows; ++row) {
    for (int col = 0; col < p.cols; ++col) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
      Look& look = p.cells[static_cast<std::size_t>(row * p.cols + col)];
      std::memcpy(look.chars, cell.chars, sizeof look.chars);
      look.width = cell.width;
      look.fg = cell.fg;
      look.bg = cell.bg;
      look.attrs = cell.attrs;
    }
  }
  VTermState* state = vterm_obtain_state(vt);
  VTermPos pos{};
  vterm_state_get_cursorpos(state, &pos);
  p.cursor_col = pos.col;
  p.cursor_row = pos.row;
  VTermValue v{};
  auto flag = [&](VTermAttr attr) {
    vterm_state_get_penattr(state, attr, &v);
    return v.boolean != 0;
  };
  p.pen.bold = flag(VTERM_ATTR_BOLD);
  p.pen.italic = flag(VTERM_ATTR_ITALIC);
  p.pen.blink = flag(VTERM_ATTR_BLINK);
  p.pen.reverse = flag(VTERM_ATTR_REVERSE);
  p.pen.strike = flag(VTERM_ATTR_STRIKE);
  vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &v);
  p.pen.underline = v.number;
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &v);
  p.pen.fg = v.color;
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &v);
  p.pen.bg = v.color;
  return p;
}

bool LooksDifferent(const Look& a, const Look& b) {
  if (IsBlank(a) && IsBlank(b)) {
    return !SameColor(ShownBackground(a.fg, a.bg, a.attrs.reverse), ShownBackground(b.fg, b.bg, b.attrs.reverse));
  }
  if (std::memcmp(a.chars, b.chars, sizeof a.chars) != 0 || a.width != b.width) return true;
  return !SameColor(a.fg, b.fg) || !SameColor(a.bg, b.bg) || a.attrs.bold != b.attrs.bold ||
         a.attrs.italic != b.attrs.italic || a.attrs.blink != b.attrs.blink || a.attrs.reverse != b.attrs.reverse ||
         a.attrs.strike != b.attrs.strike || a.attrs.underline != b.attrs.underline;
}

int ChangedCells(const Picture& before, const Picture& after) {
  int n = 0;
  for (int row = 0; row < after.rows; ++row) {
    for (int col = 0; col < after.cols; ++col) n += LooksDifferent(before.At(col, row), after.At(col, row));
  }
  return n;
}

long Floor(const Picture& before, const Picture& after) {
  Drawer d{before.pen, before.cursor_col, before.cursor_row, after.cols};
  for (int row = 0; row < after.rows; ++row) {
    auto changed = [&](int col) { return LooksDifferent(before.At(col, row), after.At(col, row)); };
    int col = 0;
    while (col < after.cols && !changed(col)) ++col;
    if (col == after.cols) continue;
    d.MoveTo(col, row);
    while (col < after.cols) {
      d.Draw(after.At(col, row));
      col += std::max(after.At(col, row).width, 1);
      int next = col;
      while (next < after.cols && !changed(next)) ++next;
      if (next == after.cols) break;
      // Rewrite the unchanged gap when that is cheaper than jumping it.
      Drawer rewrite = d;
      for (int gap = col; gap < next; gap += std::max(after.At(gap, row).width, 1)) rewrite.Draw(after.At(gap, row));
      Drawer jump = d;
      jump.MoveTo(next, row);
      // Compare including the next cell's pen change, which the gap may make.
      if (rewrite.bytes + rewrite.DrawCost(after.At(next, row)) <= jump.bytes + jump.DrawCost(after.At(next, row))) {
        d = rewrite;
        d.col = next;
      } else {
        d = jump;
      }
      col = next;
    }
  }
  d.MoveTo(after.cursor_col, after.cursor_row);
  return d.bytes;
}

std::string RowText(const Picture& picture, int row) {
  std::string text;
  for (int col = 0; col < picture.cols; ++col) {
    const Look& look = picture.At(col, row);
    if (look.chars[0] == 0xFFFFFFFF) continue;
    if (look.chars[0] == 0) {
      text += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && look.chars[i] != 0; ++i) test::AppendUtf8(text, look.chars[i]);
  }
  return text;
}

}  // namespace zel::bench
