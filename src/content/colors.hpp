// The reader's colors: standard PC text color numbers.
#pragma once

namespace zel {

inline constexpr int Black = 0;
inline constexpr int Red = 4;
inline constexpr int LightGray = 7;
inline constexpr int DarkGray = 8;
inline constexpr int White = 15;

}  // namespace zel
