// How a Linux VT colours what zel sends, as a small model of its rules for
// the controls zel uses: SGR 30-37 and 40-47 set the colours, 90-97 the
// colour and intensity, 1 intensity, 22 and 0 clear it (0 also blink and the
// colours, back to light gray on black), 5 and 25 blink, 39 and 49 the
// default colours. While intensity is on a foreground 30-37 shows bright.
// The cursor follows CUP, CUU/CUD/CUF/CUB, CR, LF and BS with autowrap off;
// every glyph drawn records what the cell shows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cp437.hpp"
#include "console/renderer.hpp"

namespace zel::test {

// A glyph that shows only its cell's background.
constexpr bool IsBlank(std::uint8_t glyph) { return glyph == ' ' || glyph == 0 || glyph == 255; }

// An ANSI colour number (red first, bright in bit 3) as a PC one (blue first).
constexpr int PcFromAnsi(int ansi) { return (ansi & 0x0A) | ((ansi & 1) << 2) | ((ansi & 4) >> 2); }

class LinuxVt {
 public:
  struct Shown {
    char32_t glyph = U' ';
    int fg = 7, bg = 0;  // PC colour numbers
    bool blink = false;
  };

  LinuxVt(int columns = kScreenWidth, int rows = kScreenHeight)
      : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}

  void Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) i = Step(bytes, i);
  }

  const Shown& At(int x, int y) const { return cells_[static_cast<std::size_t>((y - 1) * columns_ + x - 1)]; }
  std::pair<int, int> Cursor() const { return {x_, y_}; }

 private:
  std::size_t Step(std::string_view s, std::size_t i) {
    const auto byte = static_cast<std::uint8_t>(s[i]);
    switch (byte) {
      case 0x1B: return Escape(s, i + 1);
      case '\r': x_ = 1; return i + 1;
      case '\n': y_ = std::min(y_ + 1, rows_); return i + 1;
      case '\b': x_ = std::max(x_ - 1, 1); return i + 1;
      case '\a': return i + 1;
      default: break;
    }
    const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? byte : byte & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < s.size(); ++k) c = (c << 6) | (s[i + k] & 0x3F);
    cells_[static_cast<std::size_t>((y_ - 1) * columns_ + x_ - 1)] = {c, colour_ | (intense_ ? 8 : 0), bg_, blink_};
    x_ = std::min(x_ + 1, columns_);  // autowrap off: the last column keeps the cursor
    return i + length;
  }

  std::size_t Escape(std::string_view s, std::size_t k) {
    if (k >= s.size() || s[k] != '[') return k;
    ++k;
    const bool private_mode = k < s.size() && s[k] == '?';
    if (private_mode) ++k;
    std::vector<int> params(1, 0);
    for (; k < s.size() && ((s[k] >= '0' && s[k] <= '9') || s[k] == ';'); ++k) {
      if (s[k] == ';') {
        params.push_back(0);
      } else {
        params.back() = params.back() * 10 + (s[k] - '0');
      }
    }
    if (k >= s.size() || private_mode) return k + 1;  // ?25 and ?7: nothing a cell shows
    const int n = std::max(params[0], 1);
    switch (s[k]) {
      case 'H':
        y_ = std::clamp(n, 1, rows_);
        x_ = std::clamp(params.size() > 1 ? std::max(params[1], 1) : 1, 1, columns_);
        break;
      case 'A': y_ = std::max(y_ - n, 1); break;
      case 'B': y_ = std::min(y_ + n, rows_); break;
      case 'C': x_ = std::min(x_ + n, columns_); break;
      case 'D': x_ = std::max(x_ - n, 1); break;
      case 'm':
        for (const int p : params) Sgr(p);
        break;
      default: break;
    }
    return k + 1;
  }

  void Sgr(int p) {
    if (p == 0) {
      colour_ = 7;
      bg_ = 0;
      intense_ = blink_ = false;
    } else if (p == 1) {
      intense_ = true;
    } else if (p == 22) {
      intense_ = false;
    } else if (p == 5 || p == 25) {
      blink_ = p == 5;
    } else if (p >= 30 && p <= 37) {
      colour_ = PcFromAnsi(p - 30);
    } else if (p >= 90 && p <= 97) {
      colour_ = PcFromAnsi(p - 90);
      intense_ = true;
    } else if (p >= 40 && p <= 47) {
      bg_ = PcFromAnsi(p - 40);
    } else if (p == 39) {
      colour_ = 7;
    } else if (p == 49) {
      bg_ = 0;
    }
  }

  int columns_, rows_;
  std::vector<Shown> cells_;
  int x_ = 1, y_ = 1;
  int colour_ = 7, bg_ = 0;  // the foreground without intensity
  bool intense_ = false, blink_ = false;
};

// The VT shows `want` at (x, y): the glyph and its colours, of a blank only
// the background.
inline ::testing::AssertionResult VtShows(const LinuxVt& vt, int x, int y, Cell want) {
  const LinuxVt::Shown& s = vt.At(x, y);
  const bool blank = IsBlank(want.glyph);
  const bool same = blank ? (s.glyph == U' ' || s.glyph == 0xA0) && s.bg == Background(want.attribute)
                          : s.glyph == kCp437ToUnicode[want.glyph] && s.fg == Foreground(want.attribute) &&
                                s.bg == Background(want.attribute) && s.blink == Blinks(want.attribute);
  if (same) return ::testing::AssertionSuccess();
  // One Message, so that std::hex holds for what follows it.
  return ::testing::AssertionFailure() << (::testing::Message()
                                           << "the Linux VT shows at " << x << "," << y << " U+" << std::hex
                                           << static_cast<int>(s.glyph) << std::dec << " fg " << s.fg << " bg "
                                           << s.bg << (s.blink ? " blinking" : "") << "; wants byte "
                                           << int(want.glyph) << " attribute 0x" << std::hex
                                           << int(want.attribute));
}

// Every cell of `screen` within width x height as the VT shows it.
inline ::testing::AssertionResult VtShowsScreen(const LinuxVt& vt, const Screen& screen, int width = kScreenWidth,
                                                int height = kScreenHeight) {
  for (int y = 1; y <= height; ++y) {
    for (int x = 1; x <= width; ++x) {
      if (auto shown = VtShows(vt, x, y, screen[y - 1][x - 1]); !shown) return shown;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace zel::test
