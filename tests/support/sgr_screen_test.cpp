// tmux's capture-pane -e text read back into cells.
#include <gtest/gtest.h>

#include <string_view>

#include "support/sgr_screen.hpp"

namespace zel::test {
namespace {

constexpr int kDefault = kDefaultColor, kOther = kOtherColor;

// A capture, a cell, what the cell must read as; the screen is 4x2.
const struct {
  std::string_view text;
  CellPos at;
  SeenCell want;
} kCases[] = {
    {"\x1b[31;44mA", {1, 1}, {U'A', 4, 1, false}},                          // ANSI red on blue: PC 4 on 1
    {"\x1b[91;104mA", {1, 1}, {U'A', 12, 9, false}},                        // the bright ones
    {"\x1b[38;5;9;48;5;4mA", {1, 1}, {U'A', 12, 1, false}},                 // 256 colors, in the 16
    {"\x1b[38;5;200;48;2;1;2;3mA", {1, 1}, {U'A', kOther, kOther, false}},  // past the 16, RGB
    {"\x1b[38;5;200;33mA", {1, 1}, {U'A', 6, kDefault, false}},             // a color after the index
    {"\x1b[31;38;1mA", {1, 1}, {U'A', 4, kDefault, false}},                 // 38 cut short: kept
    {"\x1b[31;44mA\x1b[39;49mB", {2, 1}, {U'B', kDefault, kDefault, false}},
    {"\x1b[31;5mA\x1b[mB", {1, 1}, {U'A', 4, kDefault, true}},
    {"\x1b[31;5mA\x1b[mB", {2, 1}, {U'B', kDefault, kDefault, false}},  // ESC [ m resets
    {"\x1b[5mA\x1b[25mB", {2, 1}, {U'B', kDefault, kDefault, false}},
    {"\x1b[32mA\nB", {1, 2}, {U'B', 2, kDefault, false}},  // the pen carries on to the next line
    {"\xe2\x96\x84"
     "a",
     {1, 1},
     {U'\u2584', kDefault, kDefault, false}},
    {"\xe2\x96\x84"
     "a",
     {2, 1},
     {U'a', kDefault, kDefault, false}},
    {"\x1b[2K\x1b[1;1HA", {1, 1}, {U'A', kDefault, kDefault, false}},  // other sequences dropped
    {"ABCDE\nF", {4, 1}, {U'D', kDefault, kDefault, false}},           // past the right edge dropped
    {"ABCDE\nF", {1, 2}, {U'F', kDefault, kDefault, false}},
    {"A\nB\nC", {1, 2}, {U'B', kDefault, kDefault, false}},  // past the bottom dropped
    {"A", {2, 1}, {}},                                       // no line reaches it
};

TEST(SgrScreen, ReadsEachCellAsThePenLeftIt) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)) + " at " + testing::PrintToString(c.at));
    const SeenScreen seen = ReadSgrScreen(c.text, 4, 2);
    EXPECT_EQ(seen.At(c.at.col, c.at.row), c.want) << ScreenText(seen);
    EXPECT_EQ(seen.cursor, (CellPos{1, 1}));
  }
}

}  // namespace
}  // namespace zel::test
