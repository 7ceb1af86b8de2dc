// The virtual console: the reader run on a scripted terminal until it ends
// or waits for the next key, and the screen it leaves. Every terminal under
// test is held against it at the same point, and the pictures show it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console/renderer.hpp"
#include "key_bytes.hpp"

namespace zel::test {

// The reader's screen once it has taken some keys.
struct Shot {
  Screen cells{};
  int cursor_x = 1, cursor_y = 1;
  std::optional<int> exit_status;  // set when the reader ended
};

// After `keys` pressed one at a time (a lone Esc followed by a pause).
Shot VirtualConsoleAfter(std::span<const Stroke> keys);
// After `bytes` typed in one burst, as a pty takes them.
Shot VirtualConsoleAfter(std::string_view bytes);

// The standard VGA palette, by PC color number, as 0xRRGGBB: how the
// pictures and the terminals under test show the screen's colors.
inline constexpr std::array<std::uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace zel::test
