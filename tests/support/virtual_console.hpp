// The virtual console at the same point as a terminal under test: the
// reader run on a scripted terminal with the keys the terminal has been
// given, and what it holds then (picture::Shot). Every end-to-end test
// holds what its terminal shows against it, with the one comparison of
// seen_screen.hpp.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "picture.hpp"
#include "seen_screen.hpp"

namespace zel::test {

// The reader once it has taken `keys`, typed in one burst as a pty takes
// them (a 0xFF doubled, as a terminal in zel's modes passes it on): the
// screen, the cursor, and the exit status when it ended.
picture::Shot VirtualConsoleAfter(std::string_view keys);
// The same for keys pressed one at a time, a lone Esc followed by a pause.
picture::Shot VirtualConsoleAfter(std::span<const picture::Stroke> keys);

// Keys as a terminal sends them.
std::string KeyBytes(const picture::Stroke& key);
std::string KeyBytes(std::span<const picture::Stroke> keys);

// The cursor where the virtual console has it.
inline CellPos CursorOf(const picture::Shot& shot) { return {shot.cursor_x, shot.cursor_y}; }

// Whether the terminal shows the shot's screen and cursor, in the part of
// both that it shows (Matches in seen_screen.hpp); how it differs.
inline bool Matches(const SeenScreen& seen, const picture::Shot& want) {
  return Matches(seen, want.cells, CursorOf(want));
}
inline std::string Differences(const SeenScreen& seen, const picture::Shot& want) {
  return Differences(seen, want.cells, CursorOf(want));
}
inline ::testing::AssertionResult Shows(const SeenScreen& seen, const picture::Shot& want) {
  return Shows(seen, want.cells, CursorOf(want));
}

}  // namespace zel::test
