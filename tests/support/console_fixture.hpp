// A console on a scripted terminal, and readable pictures of its screen.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/renderer.hpp"
#include "support/key_bytes.hpp"
#include "support/run_program.hpp"
#include "terminal/virtual_terminal.hpp"

namespace zel::test {

// A console on a scripted terminal: keys typed into the terminal, the
// console's screen read back (ScreenText, MatchesGolden below).
struct ConsoleFixture {
  VirtualTerminal terminal;

  explicit ConsoleFixture(TextAttribute start = 0x07) {
    terminal.start_attribute = start;
    console_ = std::make_unique<Console>(terminal);  // after the start attribute, which it reads
  }
  Console& console() { return *console_; }

  // Keys typed in one burst.
  void Type(std::string_view bytes) { terminal.Type(bytes); }
  // Esc on its own: the decoder's wait for more runs out before the next key.
  void Esc() {
    terminal.Type(kEscBytes);
    terminal.Pause();
  }
  // Bursts typed one after another; a burst that is kEscBytes alone is Esc
  // on its own.
  void TypeBursts(const std::vector<std::string>& bursts) {
    for (const std::string& burst : bursts) {
      if (burst == kEscBytes) {
        Esc();
      } else {
        Type(burst);
      }
    }
  }

 private:
  std::unique_ptr<Console> console_;
};

// 25 rows of 80 glyphs, each closed by '|'.
std::string ScreenText(const Screen& cells);
inline std::string ScreenText(const Console& console) { return ScreenText(console.cells); }
// One row's glyphs, without the trailing blanks.
std::string RowText(const Console& console, int row);
// 25 rows of one key per cell, then a legend of the keys' attributes. Each
// attribute has the same key in every picture, so a colour that changes
// shows as the cells that changed.
std::string AttributeMap(const Console& console);
// Text and attribute map: the form of the files in tests/golden/.
std::string Picture(const Console& console);
// Compares with tests/golden/<name>.screen; ZEL_UPDATE_GOLDEN=1 rewrites it,
// and fails where one run would write two different screens to one golden.
::testing::AssertionResult MatchesGolden(const Console& console, std::string_view name);
// The same with the golden screens in `folder`.
::testing::AssertionResult MatchesGoldenIn(const std::string& folder, const Console& console, std::string_view name);

}  // namespace zel::test
