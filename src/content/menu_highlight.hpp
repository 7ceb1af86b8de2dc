// The menu bar's states: nothing highlighted, or one of its four items. The
// issue holds the bar's text row for each; the reader moves between them.
#pragma once

#include <cstdint>

namespace zel {

enum class MenuHighlight : std::uint8_t { None, Item1, Item2, Item3, Item4 };

inline constexpr int kMenuHighlights = static_cast<int>(MenuHighlight::Item4) + 1;

}  // namespace zel
