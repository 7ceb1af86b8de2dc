#include "console/renderer.hpp"

#include <algorithm>
#include <array>
#include <cstring>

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
    const char32_t c = kCp437ToUnicode[static_cast<std::size_t>(b)];
    Glyph& g = glyphs[static_cast<std::size_t>(b)];
    if (c < 0x80) {
      g = {{static_cast<char>(c), 0, 0}, 1};
    } else if (c < 0x800) {
      g = {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0}, 2};
    } else {
      g = {{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))},
           3};
    }
  }
  return glyphs;
}

constexpr auto kGlyphs = MakeGlyphs();

constexpr bool IsBlank(std::uint8_t glyph) { return glyph == ' ' || glyph == 0 || glyph == 255; }

// Two cells that look the same: a blank shows only its background.
constexpr bool LooksSame(Cell a, Cell b) {
  if (IsBlank(a.glyph) && IsBlank(b.glyph)) return Background(a.attribute) == Background(b.attribute);
  return a == b;
}

// PC colour order (blue first) to ANSI order (red first).
constexpr int Ansi(int pc) { return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2); }


struct Out {
  char* p;
  void Put(std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    p += s.size();
  }
  void Put(char c) { *p++ = c; }
  void Num(int n) {
    if (n >= 10) Put(static_cast<char>('0' + n / 10));
    Put(static_cast<char>('0' + n % 10));
  }
};

struct Frame {
  Renderer& r;
  Out out;
  TerminalSize size;

  void MoveTo(int x, int y) {
    if (r.cursor_y == y && r.cursor_x == x) return;
    if (r.cursor_y == y && r.cursor_x > 0 && x > r.cursor_x) {
      const int gap = x - r.cursor_x;
      if (gap == 1) {
        out.Put("\x1b[C");
      } else {
        out.Put("\x1b[");
        out.Num(gap);
        out.Put('C');
      }
    } else if (x == 1 && r.cursor_y == y) {
      out.Put('\r');
    } else if (x == 1 && r.cursor_y > 0 && r.cursor_y + 1 == y) {
      out.Put("\r\n");  // never on the last row, so it cannot scroll
    } else {
      out.Put("\x1b[");
      out.Num(y);
      if (x != 1) {
        out.Put(';');
        out.Num(x);
      }
      out.Put('H');
    }
    r.cursor_x = x;
    r.cursor_y = y;
  }

  void Pen(Cell cell) {
    const TextAttribute want = cell.attribute;
    const bool blank = IsBlank(cell.glyph);
    if (!r.pen_known) {
      out.Put("\x1b[0;");
      PutForeground(want);
      out.Put(';');
      PutBackground(want);
      if (Blinks(want)) out.Put(";5");
      out.Put('m');
      r.pen = want;
      r.pen_known = true;
      return;
    }
    const bool fg = !blank && Foreground(want) != Foreground(r.pen);
    const bool bg = Background(want) != Background(r.pen);
    const bool blink = !blank && Blinks(want) != Blinks(r.pen);
    if (!fg && !bg && !blink) return;
    out.Put("\x1b[");
    bool first = true;
    auto separate = [&] {
      if (!first) out.Put(';');
      first = false;
    };
    if (blink) {
      separate();
      out.Put(Blinks(want) ? "5" : "25");
    }
    if (fg) {
      separate();
      PutForeground(want);
    }
    if (bg) {
      separate();
      PutBackground(want);
    }
    out.Put('m');
    // A blank keeps the pen's foreground and blink: they do not show on it.
    r.pen = blank ? static_cast<TextAttribute>((r.pen & 0x8F) | (want & 0x70)) : want;
  }

  void PutForeground(TextAttribute a) {
    const int fg = Foreground(a);
    out.Num((fg < 8 ? 30 : 90) + Ansi(fg & 7));
  }
  void PutBackground(TextAttribute a) { out.Num(40 + Ansi(Background(a))); }

  void Draw(int x, int y, Cell cell) {
    MoveTo(x, y);
    Pen(cell);
    const Glyph& g = kGlyphs[cell.glyph];
    out.Put(std::string_view(g.bytes, g.length));
    // With autowrap off the cursor stays put on the terminal's last column.
    r.cursor_x = x < size.columns ? x + 1 : 0;
    r.shown[y - 1][x - 1] = cell;
  }
};

}  // namespace

std::string_view RenderFrame(Renderer& renderer, const Screen& screen, int cursor_x,
                             int cursor_y, TerminalSize size, bool bell) {
  const int width = std::clamp(size.columns, 0, kScreenWidth);
  const int height = std::clamp(size.rows, 0, kScreenHeight);
  Frame f{renderer, Out{renderer.frame}, size};
  if (bell) f.out.Put('\a');

  int first_row = 0, last_row = 0;
  for (int y = 1; y <= height; ++y) {
    for (int x = 1; x <= width; ++x) {
      if (renderer.valid && LooksSame(screen[y - 1][x - 1], renderer.shown[y - 1][x - 1])) continue;
      if (first_row == 0) first_row = y;
      last_row = y;
      break;
    }
  }
  // Frames that span rows hide the cursor while it hops across the screen.
  const bool hide = first_row != 0 && last_row != first_row;
  if (hide) f.out.Put("\x1b[?25l");
  for (int y = first_row; y != 0 && y <= last_row; ++y) {
    for (int x = 1; x <= width; ++x) {
      const Cell cell = screen[y - 1][x - 1];
      if (renderer.valid && LooksSame(cell, renderer.shown[y - 1][x - 1])) continue;
      f.Draw(x, y, cell);
    }
  }
  renderer.valid = true;
  if (width > 0 && height > 0) {
    f.MoveTo(std::clamp(cursor_x, 1, width), std::clamp(cursor_y, 1, height));
  }
  if (hide) f.out.Put("\x1b[?25h");
  return {renderer.frame, static_cast<std::size_t>(f.out.p - renderer.frame)};
}

}  // namespace zel
