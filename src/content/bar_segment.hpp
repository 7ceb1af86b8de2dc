// A piece of a raised bar's text row: the data that the title bar, the menu
// bar and the page headers are written in.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "console/types.hpp"

namespace zel {

struct BarSegment {
  int foreground;  // on light gray, always
  std::string_view text;
};

// True when the segments add up to one row of the screen with no control byte.
constexpr bool FitsTextRow(std::span<const BarSegment> segments) {
  std::size_t total = 0;
  for (const BarSegment& s : segments) {
    if (s.text.empty()) return false;
    for (const char ch : s.text) {
      if (static_cast<unsigned char>(ch) < 32) return false;
    }
    total += s.text.size();
  }
  return !segments.empty() && total == std::size_t{kScreenWidth};
}

}  // namespace zel
