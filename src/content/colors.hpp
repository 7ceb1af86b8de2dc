// The reader's colours by what they do, as standard PC text colour numbers
// (0 black, 4 red, 7 light gray, 8 dark gray, 15 white).
#pragma once

namespace zel {

inline constexpr int kScreenBackground = 0;  // black: around the logo and the pages
inline constexpr int kBarRim = 15;           // white: a raised bar's top edge
inline constexpr int kBarFace = 7;           // light gray: behind a raised bar's text row
inline constexpr int kBarText = 0;           // black: the words on a bar
inline constexpr int kHighlight = 4;         // red: the highlighted menu item
inline constexpr int kBarShadow = 8;         // dark gray: a bar's bottom edge, and what follows it

}  // namespace zel
