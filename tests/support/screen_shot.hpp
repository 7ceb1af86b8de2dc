// The virtual console: the reader run on a scripted terminal until it ends
// or waits for the next key, and the screen it leaves. Every terminal under
// test is held against it at the same point, and the pictures show it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "console/renderer.hpp"
#include "support/key_bytes.hpp"

namespace zel::test {

// The reader's screen once it has taken some keys.
struct Shot {
  Screen cells{};
  int cursor_x = 1, cursor_y = 1;
  std::optional<int> exit_status;  // set when the reader ended
};

// After `keys` pressed one at a time (a lone Esc followed by a pause), each
// 0xFF typed doubled, as a terminal in zel's modes passes it on.
Shot VirtualConsoleAfter(std::span<const Stroke> keys);
// After `bytes` typed in one burst, as a pty takes them.
Shot VirtualConsoleAfter(std::string_view bytes);

}  // namespace zel::test
