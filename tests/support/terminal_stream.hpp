// What zel may send to a terminal, checked byte by byte: printable text as
// well-formed UTF-8, and the few controls its renderer and terminal layer
// emit, none of which does more than move the cursor or set a mode:
//   CR, LF, BS, BEL
//   ESC [ H, ESC [ r H, ESC [ r ; c H          cursor position
//   ESC [ A/B/C/D, ESC [ n A/B/C/D            cursor up/down/forward/back
//   ESC [ m, ESC [ p ; ... m                  colors: the default, or 0, 5, 22, 25, 30-37, 40-47, 90-97
//   ESC [ ? 25 l/h, ESC [ ? 7 l/h             cursor hidden/shown, autowrap off/on
//   ESC [ r, ESC [ ? 6 l, ESC [ 4 l           no scroll region, origin and insert mode off
//   ESC ( B, SI                               G0 the ASCII set, shifted in
//   ESC % G, ESC >, ESC [ ? 69 l              UTF-8, the normal keypad, no left and right margins
//   ESC # 5                                   the cursor's row single width
//   ESC [ ? n l, n = 9, 1000-1003, 1005, 1006, 1015   no mouse reports
//   ESC 7, ESC 8, ESC [ 6 n, ESC % @          the character set probe: cursor saved and
//                                             restored, its position asked, the single-byte set
//   NUL after ESC % G and ESC % @, ESC SP F   a byte a terminal may eat there, 7-bit controls
//   ESC [ 5 n                                 the status asked after a frame on a slow link
// (the last three lines home the cursor or may: after them it is unknown)
// Anything else (a typed control byte echoed raw, a C1 code, broken UTF-8, a
// foreign sequence) could act on the terminal, and is a fault.
//
// With the position tracked it also follows the cursor as a terminal with
// autowrap on would, and faults on drawing or moving outside the screen
// (80x25, or the terminal when it is smaller), on a line feed from the last
// row (it would scroll), on drawing or a relative move before a cursor
// position was set, and on anything but CR or a cursor position after a
// glyph in the terminal's last column: the terminals defer the wrap there,
// and a glyph would take it (a line feed or a relative move may, as
// terminals differ there).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zel::test {

class TerminalStream {
 public:
  explicit TerminalStream(bool track_position = true) : track_(track_position) {}

  // The terminal now has this size; where the cursor stands is not known
  // until the next cursor position.
  void Resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    x_ = y_ = 0;
    wrap_ = false;
  }

  // Reads more of the stream; false from the first fault on.
  bool Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size() && fault_.empty();) {
      const std::size_t start = i;
      i = Step(bytes, i);
      if (!fault_.empty()) Describe(bytes, start);
    }
    offset_ += bytes.size();
    return fault_.empty();
  }

  // The first fault, with where it was and the bytes around it; empty if none.
  const std::string& Fault() const { return fault_; }

 private:
  int Width() const { return std::clamp(columns_, 0, 80); }
  int Height() const { return std::clamp(rows_, 0, 25); }

  std::size_t Step(std::string_view s, std::size_t i) {
    const auto byte = static_cast<std::uint8_t>(s[i]);
    if (track_ && wrap_ && byte != 0x1B && byte != '\r' && byte != '\a') {
      return Fail("after the last column, where the wrap waits, neither CR nor a cursor position", i);
    }
    switch (byte) {
      case 0x1B: return Escape(s, i);
      case '\r': x_ = 1, wrap_ = false; return i + 1;
      case '\n':
        if (track_ && y_ == 0) return Fail("line feed on an unknown row", i);
        if (track_ && y_ >= Height()) return Fail("line feed on the last row would scroll", i);
        if (y_ > 0) ++y_;
        return i + 1;
      case '\a': return i + 1;
      case 0x0F: return i + 1;  // SI
      case '\b':
        if (track_ && (x_ == 0 || x_ == 1)) return Fail("backspace from an unknown column or the first", i);
        if (x_ > 1) --x_;
        return i + 1;
      default: break;
    }
    if (byte < 0x20 || byte == 0x7F) return Fail("control byte", i);
    std::size_t length = 1;
    char32_t c = byte;
    if (byte >= 0x80) {
      length = byte >= 0xC2 && byte <= 0xDF   ? 2
               : byte >= 0xE0 && byte <= 0xEF ? 3
               : byte >= 0xF0 && byte <= 0xF4 ? 4
                                              : 0;
      if (length == 0) return Fail("byte that starts no UTF-8 character", i);
      if (i + length > s.size()) return Fail("UTF-8 character cut short", i);
      c = byte & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(s[i + k]);
        if ((next & 0xC0) != 0x80) return Fail("UTF-8 character cut short", i);
        c = (c << 6) | (next & 0x3F);
      }
      const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
      if (c < least[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        return Fail("overlong, surrogate or out-of-range UTF-8", i);
      }
      if (c < 0xA0) return Fail("C1 control character", i);
    }
    if (track_) {
      if (x_ == 0 || y_ == 0) return Fail("glyph drawn before the cursor was placed", i);
      if (x_ > Width() || y_ > Height()) return Fail("glyph drawn outside the screen", i);
      // The terminal's last column keeps the cursor, the wrap deferred; on
      // one wider than 80 it goes on to column 81, where nothing may be drawn.
      wrap_ = x_ >= columns_;
      x_ = std::min(x_ + 1, columns_);
    }
    return i + length;
  }

  // ESC [ ...: only the renderer's own sequences.
  std::size_t Escape(std::string_view s, std::size_t i) {
    std::size_t k = i + 1;
    if (k + 1 < s.size() && s[k] == '(' && s[k + 1] == 'B') return k + 2;
    if (k + 1 < s.size() && s[k] == '%' && (s[k + 1] == 'G' || s[k + 1] == '@')) {
      return k + 2 < s.size() && s[k + 2] == '\0' ? k + 3 : k + 2;  // and the NUL a terminal may eat
    }
    if (k + 1 < s.size() && s[k] == ' ' && s[k + 1] == 'F') return k + 2;  // 7-bit controls (S7C1T)
    if (k < s.size() && s[k] == '7') return k + 1;
    if (k < s.size() && s[k] == '8') {  // the cursor back where it was saved: unknown here
      x_ = y_ = 0;
      wrap_ = false;
      return k + 1;
    }
    if (k + 1 < s.size() && s[k] == '#' && s[k + 1] == '5') return k + 2;
    if (k < s.size() && s[k] == '>') return k + 1;
    if (k >= s.size() || s[k] != '[') return Fail("escape that starts no CSI", i);
    ++k;
    const bool private_mode = k < s.size() && s[k] == '?';
    if (private_mode) ++k;
    int params[16];
    int count = 0;
    const auto digit = [&](std::size_t at) { return at < s.size() && s[at] >= '0' && s[at] <= '9'; };
    while (digit(k)) {
      if (count == 16) return Fail("too many CSI parameters", i);
      int value = 0;
      for (int digits = 0; digit(k); ++k) {
        if (++digits > 4) return Fail("CSI parameter too long", i);
        value = value * 10 + (s[k] - '0');
      }
      params[count++] = value;
      if (k >= s.size() || s[k] != ';') break;
      if (!digit(++k)) return Fail("empty CSI parameter", i);
    }
    if (k >= s.size()) return Fail("CSI cut short", i);
    const char final_byte = s[k];
    if (private_mode) {
      constexpr int kMouse[] = {9, 1000, 1001, 1002, 1003, 1005, 1006, 1015};
      const int mode = count == 1 ? params[0] : -1;
      if ((mode == 25 || mode == 7) && (final_byte == 'l' || final_byte == 'h')) return k + 1;
      if (mode == 69 && final_byte == 'l') return k + 1;
      if (mode == 6 && final_byte == 'l') {
        x_ = y_ = 0;
        wrap_ = false;
        return k + 1;
      }
      const bool mouse = std::find(std::begin(kMouse), std::end(kMouse), mode) != std::end(kMouse);
      if (mouse && final_byte == 'l') return k + 1;
      return Fail("private mode other than ?25 l/h, ?7 l/h, ?6 l, ?69 l and the mouse modes off", i);
    }
    switch (final_byte) {
      case 'r':
        if (count != 0) return Fail("a scroll region", i);
        x_ = y_ = 0;
        wrap_ = false;
        return k + 1;
      case 'l':
        if (count != 1 || params[0] != 4) return Fail("a mode reset other than insert mode", i);
        return k + 1;
      case 'n':
        if (count != 1 || (params[0] != 6 && params[0] != 5)) {
          return Fail("a status report other than the cursor's position or the status", i);
        }
        return k + 1;
      case 'H':
        if (count > 2 || (count >= 1 && params[0] < 1) || (count == 2 && params[1] < 1)) {
          return Fail("bad cursor position", i);
        }
        if (track_ && ((count >= 1 ? params[0] : 1) > Height() || (count == 2 ? params[1] : 1) > Width())) {
          return Fail("cursor position outside the screen", i);
        }
        y_ = count >= 1 ? params[0] : 1;
        x_ = count == 2 ? params[1] : 1;
        wrap_ = false;
        return k + 1;
      case 'A':
      case 'B':
      case 'C':
      case 'D': {
        if (count > 1 || (count == 1 && params[0] < 1)) return Fail("bad cursor move", i);
        if (track_ && wrap_) return Fail("relative move after the last column, where the wrap waits", i);
        const int n = count == 1 ? params[0] : 1;
        const bool vertical = final_byte == 'A' || final_byte == 'B';
        int& at = vertical ? y_ : x_;
        if (track_ && at == 0) return Fail("relative cursor move from an unknown position", i);
        const int to = final_byte == 'A' || final_byte == 'D' ? at - n : at + n;
        if (track_ && (to < 1 || to > (vertical ? Height() : Width()))) {
          return Fail("cursor move past the screen", i);
        }
        if (at > 0) at = std::max(to, 1);
        return k + 1;
      }
      case 'm':
        for (int p = 0; p < count; ++p) {
          const int v = params[p];
          const bool known = v == 0 || v == 5 || v == 22 || v == 25 || (v >= 30 && v <= 37) || (v >= 40 && v <= 47) ||
                             (v >= 90 && v <= 97);
          if (!known) return Fail("color parameter the renderer never sends", i);
        }
        return k + 1;
      default: return Fail("CSI the renderer never sends", i);
    }
  }

  std::size_t Fail(const char* what, std::size_t) {
    fault_ = what;
    return 0;
  }

  void Describe(std::string_view s, std::size_t at) {
    char where[64];
    std::snprintf(where, sizeof where, " at byte %llu:", static_cast<unsigned long long>(offset_ + at));
    fault_ += where;
    for (std::size_t k = at; k < s.size() && k < at + 16; ++k) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned>(static_cast<std::uint8_t>(s[k])));
      fault_ += hex;
    }
  }

  bool track_;
  bool wrap_ = false;  // a glyph went into the terminal's last column
  int columns_ = 80, rows_ = 25;
  int x_ = 0, y_ = 0;  // 1-based; 0 while unknown
  std::string fault_;
  unsigned long long offset_ = 0;
};

}  // namespace zel::test
