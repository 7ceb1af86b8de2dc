// The three-row raised bar that every screen carries: a white rim, a text
// row on light gray, a dark gray shadow.
#pragma once

#include <span>

#include "console/console.hpp"
#include "content/bar_segment.hpp"

namespace zel {

struct RaisedBar {
  int top_row;                           // 1 to 22
  std::span<const BarSegment> text_row;  // adds up to 80 bytes
};

// Draws all 240 cells of the bar. The top edge keeps the current background;
// afterwards the attribute is dark gray on black and the cursor at column 1
// of the row below the bar. Expects the whole screen as the window.
void DrawRaisedBar(Console& console, const RaisedBar& bar);

}  // namespace zel
