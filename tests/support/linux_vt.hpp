// How a Linux VT colors what zel sends, as a small model of its rules for
// the controls zel uses: SGR 30-37 and 40-47 set the colors, 90-97 the
// color and intensity, 1 intensity, 22 and 0 clear it (0 also blink and the
// colors, back to light gray on black), 5 and 25 blink, 39 and 49 the
// default colors. While intensity is on a foreground 30-37 shows bright.
// The cursor follows CUP, CUU/CUD/CUF/CUB, CR, LF and BS with autowrap on:
// a glyph in the last column leaves the wrap to the next glyph, which goes
// to the next row's first column unless a move came between (no scroll is
// modelled). Every glyph drawn records what the cell shows; ESC with one of
// # % ( ) and a byte, and ESC with any other byte but [, show nothing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "console/renderer.hpp"
#include "support/seen_screen.hpp"
#include "support/utf8.hpp"

namespace zel::test {

class LinuxVt {
 public:
  using Shown = SeenCell;  // PC color numbers, blink always told

  LinuxVt(int columns = kScreenWidth, int rows = kScreenHeight)
      : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows), Shown{U' ', 7, 0, false}) {}

  void Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) i = Step(bytes, i);
  }

  const Shown& At(int x, int y) const { return cells_[static_cast<std::size_t>((y - 1) * columns_ + x - 1)]; }
  std::pair<int, int> Cursor() const { return {x_, y_}; }
  // Every cell and the cursor.
  SeenScreen Seen() const {
    SeenScreen seen(columns_, rows_);
    for (int y = 1; y <= rows_; ++y) {
      for (int x = 1; x <= columns_; ++x) seen.At(x, y) = At(x, y);
    }
    seen.cursor = {x_, y_};
    return seen;
  }

 private:
  std::size_t Step(std::string_view s, std::size_t i) {
    const auto byte = static_cast<std::uint8_t>(s[i]);
    switch (byte) {
      case 0x1B: return Escape(s, i + 1);
      case '\r': x_ = 1, wrap_ = false; return i + 1;
      case '\n': y_ = std::min(y_ + 1, rows_), wrap_ = false; return i + 1;
      case '\b': x_ = std::max(x_ - 1, 1), wrap_ = false; return i + 1;
      case '\a': return i + 1;
      default: break;
    }
    const char32_t c = NextUtf8(s, i);
    if (wrap_) {
      x_ = 1;
      y_ = std::min(y_ + 1, rows_);
      wrap_ = false;
    }
    cells_[static_cast<std::size_t>((y_ - 1) * columns_ + x_ - 1)] = {c, color_ | (intense_ ? 8 : 0), bg_, blink_};
    if (x_ < columns_) {
      ++x_;
    } else {
      wrap_ = true;
    }
    return i;
  }

  std::size_t Escape(std::string_view s, std::size_t k) {
    if (k < s.size() && (s[k] == '#' || s[k] == '%' || s[k] == '(' || s[k] == ')')) return std::min(k + 2, s.size());
    if (k >= s.size() || s[k] != '[') return std::min(k + 1, s.size());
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
    if (s[k] != 'm') wrap_ = false;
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
      color_ = 7;
      bg_ = 0;
      intense_ = blink_ = false;
    } else if (p == 1) {
      intense_ = true;
    } else if (p == 22) {
      intense_ = false;
    } else if (p == 5 || p == 25) {
      blink_ = p == 5;
    } else if (p >= 30 && p <= 37) {
      color_ = PcFromAnsi(p - 30);
    } else if (p >= 90 && p <= 97) {
      color_ = PcFromAnsi(p - 90);
      intense_ = true;
    } else if (p >= 40 && p <= 47) {
      bg_ = PcFromAnsi(p - 40);
    } else if (p == 39) {
      color_ = 7;
    } else if (p == 49) {
      bg_ = 0;
    }
  }

  int columns_, rows_;
  std::vector<Shown> cells_;
  int x_ = 1, y_ = 1;
  bool wrap_ = false;       // a glyph went into the last column: the next one wraps
  int color_ = 7, bg_ = 0;  // the foreground without intensity
  bool intense_ = false, blink_ = false;
};

// The VT shows `want` at (x, y): the glyph and its colors, of a blank only
// the background.
inline ::testing::AssertionResult VtShows(const LinuxVt& vt, int x, int y, Cell want) {
  const std::string difference = CellDifference(vt.At(x, y), want);
  if (difference.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the Linux VT shows at " << x << "," << y << " " << difference;
}

// Every cell of `screen` as the VT shows it.
inline ::testing::AssertionResult VtShowsScreen(const LinuxVt& vt, const Screen& screen) {
  return Shows(vt.Seen(), screen);
}

}  // namespace zel::test
