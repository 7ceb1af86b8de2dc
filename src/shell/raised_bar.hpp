// The three-row raised bar that every screen carries: a white rim, a text
// row on light gray, a dark gray shadow.
#pragma once

#include <span>
#include <string_view>

#include "console/console.hpp"

namespace zel {

struct BarSegment {
  int foreground;
  std::string_view text;
};

struct RaisedBar {
  int top_row;  // 1 to 22
  std::span<const BarSegment> text_row;  // adds up to 80 bytes
};

// Draws all 240 cells of the bar. The top edge keeps the current background;
// afterwards the attribute is dark gray on black and the cursor at column 1
// of the row below the bar. Expects the whole screen as the window.
void DrawRaisedBar(Console& console, const RaisedBar& bar);

// True when the segments add up to one 80-byte row with no control byte.
constexpr bool FitsTextRow(std::span<const BarSegment> segments) {
  std::size_t total = 0;
  for (const BarSegment& s : segments) {
    if (s.text.empty()) return false;
    for (const char ch : s.text) {
      if (static_cast<unsigned char>(ch) < 32) return false;
    }
    total += s.text.size();
  }
  return !segments.empty() && total == kScreenWidth;
}

}  // namespace zel
