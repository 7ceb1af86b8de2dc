#include "console/renderer.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "console/cp437.hpp"

namespace zel {
namespace {

struct Glyph {
  char bytes[3];
  std::uint8_t length;
};

constexpr std::array<Glyph, 256> MakeGlyphs() {
  std::array<Glyph, 256> glyphs{};
  for (int b = 0; b < 256; ++b) {
    Glyph& g = glyphs[static_cast<std::size_t>(b)];
    g.length = static_cast<std::uint8_t>(EncodeGlyph(static_cast<std::uint8_t>(b), g.bytes));
  }
  return glyphs;
}

constexpr auto kGlyphs = MakeGlyphs();

// Rows of cells are compared with memcmp: a cell has no padding.
static_assert(std::has_unique_object_representations_v<Cell>);

// Two cells that look the same: a blank shows only its background.
constexpr bool LooksSame(Cell a, Cell b) {
  if (IsBlankGlyph(a.glyph) && IsBlankGlyph(b.glyph)) return Background(a.attribute) == Background(b.attribute);
  return a == b;
}

constexpr std::string_view kCsi = "\x1b[";  // what every control sequence below begins with
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kDefaultPen = "\x1b[m";
constexpr std::string_view kSingleWidth = "\x1b#5";  // the cursor's row single width, single height

// Bytes put one after another into an array of the caller's, which has
// room for them: a frame takes at most kFrameCapacity bytes, a cursor move
// or a pen change at most 24. Numbers are 0 to 99, all that SGR colors
// and cursor moves on 80x25 need. Debug builds check both.
struct Out {
  char* p;
  char* end;
  template <std::size_t N>
  explicit Out(char (&buffer)[N]) : p(buffer), end(buffer + N) {}

  void Put(std::string_view s) {
    assert(s.size() <= static_cast<std::size_t>(end - p));
    std::memcpy(p, s.data(), s.size());
    p += s.size();
  }
  void Put(char c) {
    assert(p < end);
    *p++ = c;
  }
  // What was put since `start`.
  std::string_view From(const char* start) const { return {start, static_cast<std::size_t>(p - start)}; }
  void Num(int n) {
    assert(n >= 0 && n <= 99);
    if (n >= 10) Put(static_cast<char>('0' + n / 10));
    Put(static_cast<char>('0' + n % 10));
  }
};

// "ESC [ n final", n left out when it is 1.
void Csi(Out& out, int n, char final) {
  out.Put(kCsi);
  if (n != 1) out.Num(n);
  out.Put(final);
}

int CsiLength(int n) { return n == 1 ? 3 : n < 10 ? 4 : 5; }  // as Out::Num writes n

// Cursor moves use only what every VT100-like terminal has: CUP, CUF, CUB,
// CUD, CUU, CR, BS, and LF right after CR (so newline mode cannot matter).
// LF only moves down to a row that is drawn, so it never scrolls.
void Cup(Out& out, int x, int y) {
  out.Put(kCsi);
  if (y != 1 || x != 1) out.Num(y);
  if (x != 1) {
    out.Put(';');
    out.Num(x);
  }
  out.Put('H');
}

// From column `from` (known) to `x` on the same row.
void Across(Out& out, int from, int x) {
  if (x > from) {
    Csi(out, x - from, 'C');
  } else if (from - x > 2) {
    Csi(out, from - x, 'D');
  } else {
    for (int i = x; i < from; ++i) out.Put('\b');
  }
}

// CR, then `dy` rows down (up when negative), then right to `x`.
void FromLeftEdge(Out& out, int dy, int x) {
  out.Put('\r');
  if (dy > 0 && dy <= 3) {  // more LFs never beat CUP
    for (int i = 0; i < dy; ++i) out.Put('\n');
  } else if (dy != 0) {
    Csi(out, dy > 0 ? dy : -dy, dy > 0 ? 'B' : 'A');
  }
  if (x > 1) Csi(out, x - 1, 'C');
}

struct Frame {
  Renderer& r;
  Out out;
  TerminalSize size;

  // The shortest of CUP, a vertical then a horizontal move, and CR first.
  void MoveTo(int x, int y) {
    if (r.cursor_y == y && r.cursor_x == x) return;
    char best[24], other[24];
    Out pick{best}, candidate{other};
    Cup(pick, x, y);
    auto consider = [&] {
      if (candidate.p - other < pick.p - best) {
        std::memcpy(best, other, static_cast<std::size_t>(candidate.p - other));
        pick.p = best + (candidate.p - other);
      }
      candidate.p = other;
    };
    if (r.cursor_y > 0) {
      const int dy = y - r.cursor_y;
      if (r.cursor_x > 0) {
        if (dy != 0) Csi(candidate, dy > 0 ? dy : -dy, dy > 0 ? 'B' : 'A');
        Across(candidate, r.cursor_x, x);
        consider();
      }
      FromLeftEdge(candidate, dy, x);
      consider();
    }
    out.Put(pick.From(best));
    r.cursor_x = x;
    r.cursor_y = y;
  }

  // True when `cell` can be drawn with the pen as it is.
  bool PenFits(Cell cell) const {
    if (!r.pen_known || Background(cell.attribute) != Background(r.pen)) return false;
    return IsBlankGlyph(cell.glyph) ||
           (Foreground(cell.attribute) == Foreground(r.pen) && Blinks(cell.attribute) == Blinks(r.pen));
  }

  // Before drawing at `x`: the unchanged cells between the cursor and `x` on
  // this row are drawn again when that takes fewer bytes than jumping them.
  void Bridge(const Cell* row, int x, int y) {
    if (r.cursor_y != y || r.cursor_x <= 0 || r.cursor_x >= x) return;
    const int jump = CsiLength(x - r.cursor_x);
    int bytes = 0;
    for (int gap = r.cursor_x; gap < x; ++gap) {
      if (!PenFits(row[gap - 1])) return;
      bytes += kGlyphs[row[gap - 1].glyph].length;
      if (bytes >= jump) return;
    }
    for (int gap = r.cursor_x; gap < x; ++gap) Draw(gap, y, row[gap - 1]);
  }

  // SGR for the pen to draw `cell`: only what changes, or a reset and the
  // whole pen when that is shorter. Bright foregrounds are 90-97, which a
  // Linux VT takes as the color plus intensity, and the intensity lasts
  // until 22 or 0: a normal foreground after a bright one cancels it, so
  // that the VT and terminals that keep 90-97 apart from bold show the same.
  void Pen(Cell cell) {
    const TextAttribute want = cell.attribute;
    const bool blank = IsBlankGlyph(cell.glyph);
    if (!r.pen_known) {
      PutPen(out, want, !r.pen_default);
      r.pen_default = false;
    } else {
      const bool fg = !blank && Foreground(want) != Foreground(r.pen);
      const bool bg = Background(want) != Background(r.pen);
      const bool blink = !blank && Blinks(want) != Blinks(r.pen);
      if (!fg && !bg && !blink) return;
      char changes[24], reset[24];
      Out change{changes}, whole{reset};
      PutChanges(change, want, fg, bg, blink, fg && r.pen_intense && Foreground(want) < 8);
      PutPen(whole, want, true);
      if (change.From(changes).size() <= whole.From(reset).size()) {
        out.Put(change.From(changes));
        // A blank keeps the pen's foreground and blink: they do not show on it.
        r.pen = blank ? WithBackground(r.pen, Background(want)) : want;
        if (fg) r.pen_intense = Foreground(want) >= 8;
        return;
      }
      out.Put(whole.From(reset));
    }
    r.pen = want;
    r.pen_intense = Foreground(want) >= 8;
    r.pen_known = true;
  }

  // The whole pen, after a reset when `reset` (else from the default pen):
  // foreground, background, blink if on.
  static void PutPen(Out& o, TextAttribute want, bool reset) {
    o.Put(kCsi);
    if (reset) o.Put("0;");
    PutForeground(o, want);
    o.Put(';');
    PutBackground(o, want);
    if (Blinks(want)) o.Put(";5");
    o.Put('m');
  }

  // What changes, in the order blink, intensity, foreground, background.
  static void PutChanges(Out& o, TextAttribute want, bool fg, bool bg, bool blink, bool dim) {
    o.Put(kCsi);
    bool first = true;
    auto separate = [&] {
      if (!first) o.Put(';');
      first = false;
    };
    if (blink) {
      separate();
      o.Put(Blinks(want) ? "5" : "25");
    }
    if (dim) {
      separate();
      o.Put("22");
    }
    if (fg) {
      separate();
      PutForeground(o, want);
    }
    if (bg) {
      separate();
      PutBackground(o, want);
    }
    o.Put('m');
  }

  static void PutForeground(Out& o, TextAttribute a) {
    const int fg = Foreground(a);
    o.Num((fg < 8 ? 30 : 90) + AnsiColor(fg & 7));
  }
  static void PutBackground(Out& o, TextAttribute a) { o.Num(40 + AnsiColor(Background(a))); }

  // The cells of row `y` that look different from what the terminal shows,
  // each with the gap before it bridged where that is shorter.
  void DrawRow(const Cell* row, int y, int width) {
    if (!r.valid) {  // a row an earlier program made double width or height is set right first
      MoveTo(1, y);
      out.Put(kSingleWidth);
    }
    const bool known = r.valid && !r.stale[y - 1];
    for (int x = 1; x <= width; ++x) {
      if (known && LooksSame(row[x - 1], r.shown[y - 1][x - 1])) continue;
      Bridge(row, x, y);
      Draw(x, y, row[x - 1]);
    }
  }

  void Draw(int x, int y, Cell cell) {
    MoveTo(x, y);
    Pen(cell);
    const Glyph& g = kGlyphs[cell.glyph];
    out.Put(std::string_view(g.bytes, g.length));
    // On the terminal's last column the cursor stays, with or without a
    // wrap to come: unknown, so the next move is absolute or from a CR.
    r.cursor_x = x < size.columns ? x + 1 : 0;
    r.shown[y - 1][x - 1] = cell;
  }
};

// The rows of the first `height` that look different from what the
// terminal shows, in their first `width` cells, and the first and last of
// them (0 when none). Rows equal byte for byte are passed over at once;
// only the others are compared cell by cell.
struct ChangedRows {
  bool changed[kScreenHeight] = {};
  int first = 0, last = 0;
};

ChangedRows FindChangedRows(const Renderer& r, const Screen& screen, int width, int height) {
  ChangedRows rows;
  for (int y = 1; y <= height; ++y) {
    const Cell* want = screen[y - 1];
    const Cell* shown = r.shown[y - 1];
    const bool known = r.valid && !r.stale[y - 1];
    if (known && std::memcmp(want, shown, sizeof(Cell) * static_cast<std::size_t>(width)) == 0) continue;
    bool& changed = rows.changed[y - 1];
    for (int x = 0; x < width && !changed; ++x) changed = !known || !LooksSame(want[x], shown[x]);
    if (!changed) continue;
    if (rows.first == 0) rows.first = y;
    rows.last = y;
  }
  return rows;
}

}  // namespace

std::string_view RenderFrame(Renderer& renderer, const Screen& screen, int cursor_x, int cursor_y, TerminalSize size,
                             bool bell) {
  const int width = std::clamp(size.columns, 0, kScreenWidth);
  const int height = std::clamp(size.rows, 0, kScreenHeight);
  Frame f{renderer, Out{renderer.frame}, size};
  if (bell) f.out.Put('\a');
  const ChangedRows rows = FindChangedRows(renderer, screen, width, height);
  // Frames that span rows hide the cursor while it hops across the screen.
  const bool hide = rows.first != 0 && rows.last != rows.first;
  if (hide) f.out.Put(kHideCursor);
  for (int y = rows.first; y != 0 && y <= rows.last; ++y) {
    if (rows.changed[y - 1]) f.DrawRow(screen[y - 1], y, width);
  }
  renderer.valid = true;
  std::fill(std::begin(renderer.stale), std::end(renderer.stale), false);
  if (width > 0 && height > 0) {
    f.MoveTo(std::clamp(cursor_x, 1, width), std::clamp(cursor_y, 1, height));
  }
  if (hide) f.out.Put(kShowCursor);
  if (renderer.pen_known) {  // the default pen between frames
    f.out.Put(kDefaultPen);
    renderer.pen_known = false;
    renderer.pen_default = true;
  }
  return f.out.From(renderer.frame);
}

}  // namespace zel
