// A terminal under test held against the virtual console at the same point
// (screen_shot.hpp: the reader run with the keys the terminal has been
// given), with the one comparison of seen_screen.hpp.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/screen_shot.hpp"
#include "support/seen_screen.hpp"

namespace zel::test {

// The cursor where the virtual console has it.
inline CellPos CursorOf(const Shot& shot) { return {shot.cursor_x, shot.cursor_y}; }

// Whether the terminal shows the shot's screen and cursor, in the part of
// both that it shows (Matches in seen_screen.hpp); how it differs.
inline bool Matches(const SeenScreen& seen, const Shot& want) { return Matches(seen, want.cells, CursorOf(want)); }
inline std::string Differences(const SeenScreen& seen, const Shot& want) {
  return Differences(seen, want.cells, CursorOf(want));
}
inline ::testing::AssertionResult Shows(const SeenScreen& seen, const Shot& want) {
  return Shows(seen, want.cells, CursorOf(want));
}

}  // namespace zel::test
