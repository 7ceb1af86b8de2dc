// The line editor: what each editing key does to the line and its echo,
// the longest line, code page 437 from UTF-8, and the echo across the wrap:
// erasing steps back over it to the row above, erasing all clears every row
// the line took and leaves the cursor where the line began (where it now
// begins, when the echo on the page window's last row scrolled it up), and
// restoring echoes from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "console/keys.hpp"
#include "support/console_fixture.hpp"

namespace zel::test {
namespace {

constexpr TextAttribute kEcho = 0x08;  // the attribute at a page break
constexpr Cell kPage{'.', 0x07};       // what the page window showed
constexpr Cell kAbove{'#', 0x1E};      // rows 1-3, outside the window
constexpr int kTop = 4, kBottom = 25;  // the page window

// Typed characters that differ from their neighbours, so that an echo one
// cell off shows.
std::string Typed(int n) {
  constexpr std::string_view kCycle = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  for (int i = 0; i < n; ++i) s += kCycle[static_cast<std::size_t>(i) % kCycle.size()];
  return s;
}

struct WrapCase {
  const char* name;
  int x, y;                        // the cursor when the line begins
  std::vector<std::string> input;  // bursts, as ConsoleFixture::TypeBursts types them
  std::string held;                // the line the editor then holds
  int most;                        // the most characters it held
  int scrolls;                     // times the echo scrolled the window
};

// The screen a correct echo leaves: the page scrolled `scrolls` times, the
// cells the line ever took blank in the echo's attribute, the held line on
// them, and the cursor after it; the line begins `scrolls` rows higher.
struct Expected {
  Screen cells;
  int cursor_x, cursor_y;
};

Expected ExpectedScreen(const WrapCase& wc) {
  Expected e{};
  for (int y = 1; y <= kScreenHeight; ++y) {
    for (int x = 1; x <= kScreenWidth; ++x) {
      const int from = y + wc.scrolls;
      e.cells[y - 1][x - 1] = y < kTop ? kAbove : from <= kBottom ? kPage : Cell{' ', kEcho};
    }
  }
  const auto at = [&](int i) {
    const int offset = wc.x - 1 + i;
    return std::pair{1 + offset % kScreenWidth, wc.y - wc.scrolls + offset / kScreenWidth};
  };
  for (int i = 0; i < wc.most; ++i) {
    const auto [x, y] = at(i);
    const std::uint8_t glyph =
        i < static_cast<int>(wc.held.size()) ? static_cast<std::uint8_t>(wc.held[static_cast<std::size_t>(i)]) : ' ';
    e.cells[y - 1][x - 1] = {glyph, kEcho};
  }
  std::tie(e.cursor_x, e.cursor_y) = at(static_cast<int>(wc.held.size()));
  return e;
}

// Every cell, glyph and attribute, or the first that differs.
::testing::AssertionResult SameCells(const Screen& got, const Screen& want) {
  for (int y = 1; y <= kScreenHeight; ++y) {
    for (int x = 1; x <= kScreenWidth; ++x) {
      const Cell g = got[y - 1][x - 1], w = want[y - 1][x - 1];
      if (g == w) continue;
      return ::testing::AssertionFailure()
             << (::testing::Message() << "cell " << x << "," << y << " holds '" << g.glyph << "' 0x" << std::hex
                                      << int(g.attribute) << ", wants '" << w.glyph << "' 0x" << int(w.attribute));
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(LineEditor, ErasesAndRestoresAcrossTheWrap) {
  const std::string bs = Byte(key::kBackspace), ctrl_s = Byte(key::kCtrlS), ctrl_a = Byte(key::kCtrlA),
                    ctrl_d = Byte(key::kCtrlD), ctrl_f = Byte(key::kCtrlF), esc(kEscBytes);
  const WrapCase cases[] = {
      // Halfway down the page: the line wraps from row 15 to row 16.
      {"81 then Backspace", 1, 15, {Typed(81) + bs}, Typed(80), 81, 0},
      {"81 then two Backspaces erase the 80th", 1, 15, {Typed(81) + bs + bs}, Typed(79), 81, 0},
      {"Backspace at exactly 80 steps back over the wrap", 1, 15, {Typed(80) + bs}, Typed(79), 80, 0},
      {"Ctrl-S at exactly 80", 1, 15, {Typed(80) + ctrl_s}, Typed(79), 80, 0},
      {"a character typed after stepping back wraps again", 1, 15, {Typed(80) + bs + "Z"}, Typed(79) + "Z", 80, 0},
      {"100 then Esc", 1, 15, {Typed(100), esc}, "", 100, 0},
      {"100 then Ctrl-A", 1, 15, {Typed(100) + ctrl_a}, "", 100, 0},
      {"Esc then Ctrl-F echoes all once", 1, 15, {Typed(100), esc, ctrl_f}, Typed(100), 100, 0},
      {"Ctrl-A then Ctrl-D across the wrap", 1, 15, {Typed(100) + ctrl_a + Times(ctrl_d, 81)}, Typed(81), 100, 0},
      {"Backspaces then Ctrl-D back to the wrap",
       1,
       15,
       {Typed(100) + Times(bs, 25) + Times(ctrl_d, 5)},
       Typed(80),
       100,
       0},
      {"all 126 then Esc", 1, 15, {Typed(130), esc}, "", 126, 0},
      {"from column 41 the wrap comes after 40", 41, 15, {Typed(50) + Times(bs, 11)}, Typed(39), 50, 0},
      {"from column 41, Esc and Ctrl-F", 41, 15, {Typed(50) + ctrl_a + ctrl_f}, Typed(50), 50, 0},
      // On the window's last row: the wrap scrolls the page, and the line
      // now begins on row 24.
      {"row 25: 81 then two Backspaces", 1, 25, {Typed(81) + bs + bs}, Typed(79), 81, 1},
      {"row 25: Backspace at exactly 80", 1, 25, {Typed(80) + bs}, Typed(79), 80, 1},
      {"row 25: 100 then Esc", 1, 25, {Typed(100), esc}, "", 100, 1},
      {"row 25: 100 then Ctrl-A", 1, 25, {Typed(100) + ctrl_a}, "", 100, 1},
      {"row 25: Esc then Ctrl-F does not scroll again", 1, 25, {Typed(100), esc, ctrl_f}, Typed(100), 100, 1},
      {"row 25: Esc then typing", 1, 25, {Typed(100), esc, "xyz"}, "xyz", 100, 1},
      {"row 25: Ctrl-A then Ctrl-D", 1, 25, {Typed(100) + ctrl_a + Times(ctrl_d, 80)}, Typed(80), 100, 1},
      {"row 25 from column 41: 126 scroll twice, then Esc", 41, 25, {Typed(126), esc}, "", 126, 2},
      {"row 25 from column 41: 126, Esc, Ctrl-F", 41, 25, {Typed(126), esc, ctrl_f}, Typed(126), 126, 2},
  };
  for (const WrapCase& wc : cases) {
    SCOPED_TRACE(wc.name);
    ConsoleFixture fixture;
    for (int y = 1; y <= kScreenHeight; ++y) {
      for (Cell& cell : fixture.console().cells[y - 1]) cell = y < kTop ? kAbove : kPage;
    }
    SetWindow(fixture.console(), 1, kTop, kScreenWidth, kBottom);
    MoveCursor(fixture.console(), wc.x, wc.y - kTop + 1);
    SetTextColor(fixture.console(), kEcho);
    fixture.TypeBursts(wc.input);
    ASSERT_EQ(RunProgram([&] { ReadLine(fixture.console()); }), kWaiting);
    const Expected e = ExpectedScreen(wc);
    EXPECT_EQ(fixture.console().scrolls, wc.scrolls);
    EXPECT_EQ(fixture.console().line.length, static_cast<int>(wc.held.size()));
    EXPECT_EQ(std::pair(fixture.console().cursor_x, fixture.console().cursor_y), std::pair(e.cursor_x, e.cursor_y));
    EXPECT_TRUE(SameCells(fixture.console().cells, e.cells));
  }
}

// Enter after erasing back across the wrap ends the line right below what
// is left of it, and the next line's Ctrl-F echoes what was held there.
TEST(LineEditor, EnterAfterErasingEndsBelowWhatIsLeft) {
  ConsoleFixture fixture;
  SetWindow(fixture.console(), 1, kTop, kScreenWidth, kBottom);
  MoveCursor(fixture.console(), 1, 12);
  fixture.Type(Typed(85) + "\b\b\b\b\b\b\r\x06\r");
  EXPECT_EQ(RunProgram([&] {
              ReadLine(fixture.console());
              ReadLine(fixture.console());
            }),
            ExitedWith(-1));
  EXPECT_EQ(RowText(fixture.console(), 15), Typed(79));
  EXPECT_EQ(RowText(fixture.console(), 16), Typed(79));
  EXPECT_EQ(RowText(fixture.console(), 17), "");
  EXPECT_EQ(std::pair(fixture.console().cursor_x, fixture.console().cursor_y), std::pair(1, 17));
}

struct EditCase {
  const char* name;
  std::vector<std::string> input;  // bursts, as ConsoleFixture::TypeBursts types them
  std::string row4, row5;
  int cursor_y;
};

TEST(ReadLine, EditsEchoesAndEndsWithEnter) {
  const EditCase cases[] = {
      {"plain", {"hello\r"}, "hello", "", 5},
      {"backspace", {"hello\b\b\r"}, "hel", "", 5},
      {"delete key is backspace", {"hello\x7f\r"}, "hell", "", 5},
      {"ctrl-s erases one", {"hello\x13\r"}, "hell", "", 5},
      {"esc erases all", {"hello", std::string(kEscBytes), "x\r"}, "x", "", 5},
      {"ctrl-a erases all", {"hello\x01x\r"}, "x", "", 5},
      {"ctrl-d restores one", {"hello\b\b\x04\r"}, "hell", "", 5},
      {"ctrl-f restores all", {"hello\b\b\b\x06\r"}, "hello", "", 5},
      {"restore after an overtype", {"hello\b\bp\x06\r"}, "helpo", "", 5},
      {"nothing to restore", {"ab\x04\x06\r"}, "ab", "", 5},
      {"backspace on an empty line", {"\b\b\x13x\r"}, "x", "", 5},
      {"extended keys are ignored",
       {"ab\x1b[D\x1b[3~\x1bOPc\r"},
       "ab"
       "c",
       "",
       5},
      {"other control codes are ignored", {"a\x1a\x02\t\x7\x0b\x10z\r"}, "az", "", 5},
      {"at most 126 characters", {std::string(200, 'a') + "\r"}, std::string(80, 'a'), std::string(46, 'a'), 6},
      {"code page 437 from UTF-8", {"caf\xc3\xa9\r"}, "caf\x82", "", 5},
  };
  for (const EditCase& ec : cases) {
    SCOPED_TRACE(ec.name);
    ConsoleFixture fixture;
    SetWindow(fixture.console(), 1, 4, 80, 25);
    fixture.TypeBursts(ec.input);
    EXPECT_EQ(RunProgram([&] { ReadLine(fixture.console()); }), ExitedWith(-1));
    EXPECT_EQ(RowText(fixture.console(), 4), ec.row4);
    EXPECT_EQ(RowText(fixture.console(), 5), ec.row5);
    EXPECT_EQ(fixture.console().cursor_x, 1);
    EXPECT_EQ(fixture.console().cursor_y, ec.cursor_y);
    EXPECT_LE(fixture.console().line.length, kLineCapacity);
  }
}

TEST(ReadLine, CtrlFBringsBackThePreviousLine) {
  ConsoleFixture fixture;
  SetWindow(fixture.console(), 1, 4, 80, 25);
  fixture.Type("hello\r\x06!\r");
  EXPECT_EQ(RunProgram([&] {
              ReadLine(fixture.console());
              ReadLine(fixture.console());
            }),
            ExitedWith(-1));
  EXPECT_EQ(RowText(fixture.console(), 5), "hello!");
}

TEST(ReadLine, EchoWrapsAndScrollsInsideTheWindow) {
  ConsoleFixture fixture;
  SetWindow(fixture.console(), 1, 4, 80, 25);
  MoveCursor(fixture.console(), 1, 22);
  fixture.Type(std::string(100, 'e') + "\r");
  EXPECT_EQ(RunProgram([&] { ReadLine(fixture.console()); }), ExitedWith(-1));
  EXPECT_EQ(RowText(fixture.console(), 23), std::string(80, 'e'));
  EXPECT_EQ(RowText(fixture.console(), 24), std::string(20, 'e'));
  EXPECT_EQ(RowText(fixture.console(), 25), "");
  EXPECT_EQ(RowText(fixture.console(), 3), "");  // the window scrolled, not the screen
  EXPECT_EQ(fixture.console().cursor_y, 25);
}

// The terminal hears when a line is read and when that ends, also when
// Ctrl-Break ends the program in its middle: a web page gives the line's
// editing keys to the reader only then.
struct LineTerminal final : Terminal {
  explicit LineTerminal(std::string typed) : input(std::move(typed)) {}
  TextAttribute StartAttribute() override { return 0x07; }
  TerminalSize Size() override { return {kScreenWidth, kScreenHeight}; }
  bool Write(std::string_view) override { return true; }
  int Read(char* buffer, int size, int) override {
    const int n = std::min(size, static_cast<int>(input.size()));
    input.copy(buffer, static_cast<std::size_t>(n));
    input.erase(0, static_cast<std::size_t>(n));
    return n;
  }
  TerminalEvents TakeEvents() override { return {}; }
  long long MonotonicMs() override { return 0; }
  void EditingLine(bool editing) override { told.push_back(editing); }
  std::string input;
  std::vector<bool> told;
};

TEST(ReadLine, TellsTheTerminalWhileItReadsALine) {
  for (const auto& [typed, ends] : {std::pair<std::string, bool>{"ab\r", false}, {"ab\x03", true}}) {
    LineTerminal terminal(typed);
    Console console(terminal);
    bool ended = false;
    try {
      ReadLine(console);
    } catch (const ProgramExit&) {
      ended = true;
    }
    EXPECT_EQ(ended, ends) << typed;
    EXPECT_EQ(terminal.told, (std::vector<bool>{true, false})) << typed;
  }
}

}  // namespace
}  // namespace zel::test
