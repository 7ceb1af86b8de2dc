// The 16 colors of the PC's text screen, as a VGA shows them.
#pragma once

#include <array>
#include <cstdint>

namespace zel {

// The standard VGA palette, by PC color number, as 0xRRGGBB. A terminal
// shows its own palette; the pictures and the page's terminal show this one.
inline constexpr std::array<std::uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace zel
