// The reader's cycle: title screen, menu, article, and again.
#pragma once

#include "console/console.hpp"

namespace zel {

// Clears the screen and draws the logo, the title bar and the menu bar with
// no item highlighted; leaves the cursor at column 1 of row 4.
void DrawTitleScreen(Console& console);

// Runs until the user ends the reader; leaves only by the console's exits.
[[noreturn]] void RunReader(Console& console);

}  // namespace zel
