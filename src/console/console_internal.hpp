// What only the console's own parts use (the line editor, the key reads,
// the frame before a wait), and the console's tests: the layers above use
// console.hpp, and the layers test keeps them off this header.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.hpp"

namespace zel {

// The console operation that waited when the terminal failed; it names the
// location in the run-time error report (0001:0010 + site for a write,
// 0001:0020 + site for a read).
enum class WaitSite : std::uint8_t { KeyWaiting = 0, ReadKeyCode = 1, ReadLine = 2 };

// Brings the terminal up to date with the virtual screen; a terminal that
// does not take the frame ends the program with the write fault of `site`.
void Present(Console& console, WaitSite site);

// ReadKeyCode for `site`: ReadLine reads its keys through it, so that a
// failed read names the line read in the report.
KeyCode ReadKeyCodeAt(Console& console, WaitSite site);

// WriteText without the Ctrl-Break check after it: for text that is one
// step with what follows (a line and its end, the blank of an erase before
// the cursor goes back), and for the reports written on the way out.
void WriteTextUnchecked(Console& console, std::string_view text);

}  // namespace zel
