// A screen as tmux's capture-pane -p -e prints it, read back into cells:
// lines of UTF-8 text with SGR sequences, the pen carrying on from one line
// to the next.
#pragma once

#include <string_view>

#include "support/seen_screen.hpp"

namespace zel::test {

// Every character written takes the pen's colors and blink (capture-pane
// tells blink, so a written cell's blink is always set). Text past the
// screen's right edge or bottom row is dropped, as are control sequences
// other than SGR; cells no line reaches keep their defaults, and the cursor
// is left at (1,1) for the caller to set.
SeenScreen ReadSgrScreen(std::string_view text, int cols = kScreenWidth, int rows = kScreenHeight);

}  // namespace zel::test
