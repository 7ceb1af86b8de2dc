// The renderer's frames fed to a real terminal emulator and to a model of
// the Linux VT's colors: what both show must be what the virtual screen
// holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "console/cp437.hpp"
#include "console/renderer.hpp"
#include "support/linux_vt.hpp"
#include "support/seen_screen.hpp"
#include "support/vterm_screen.hpp"

namespace zel {
namespace {

// libvterm, and the Linux VT's colors beside it.
struct Emulator {
  test::VtermScreen vterm;
  test::LinuxVt linux_vt;

  Emulator(int columns, int rows) : vterm(columns, rows), linux_vt(columns, rows) { Feed("\x1b[?7h"); }
  void Feed(std::string_view bytes) {
    vterm.Feed(bytes);
    linux_vt.Feed(bytes);
  }
  test::SeenCell At(int x, int y) const { return vterm.At(x, y); }
  std::pair<int, int> Cursor() const {
    const test::CellPos at = vterm.Cursor();
    return {at.col, at.row};
  }
};

// Every cell the emulator and the Linux VT show at (x, y) looks like `want`.
::testing::AssertionResult Shows(const Emulator& e, int x, int y, Cell want) {
  if (auto vt = test::VtShows(e.linux_vt, x, y, want); !vt) return vt;
  const std::string difference = test::CellDifference(e.At(x, y), want);
  if (difference.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "libvterm shows at " << x << "," << y << " " << difference;
}

struct RendererTest : ::testing::Test {
  std::unique_ptr<Renderer> renderer = std::make_unique<Renderer>();
  Screen screen{};
  std::mt19937 random{42};

  void Scramble(int changes) {
    for (int i = 0; i < changes; ++i) {
      Cell& c = screen[random() % kScreenHeight][random() % kScreenWidth];
      c = {static_cast<std::uint8_t>(random()), static_cast<TextAttribute>(random())};
    }
  }
  void ExpectSame(const Emulator& e, int width = kScreenWidth, int height = kScreenHeight) {
    for (int y = 1; y <= height; ++y) {
      for (int x = 1; x <= width; ++x) ASSERT_TRUE(Shows(e, x, y, screen[y - 1][x - 1]));
    }
  }
};

TEST_F(RendererTest, EmulatorShowsEveryGlyphAndAttribute) {
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
    screen[i / kScreenWidth][i % kScreenWidth] = {static_cast<std::uint8_t>(i), static_cast<TextAttribute>(i * 7)};
  }
  Emulator e(80, 25);
  e.Feed(RenderFrame(*renderer, screen, 17, 9, {80, 25}, false));
  ExpectSame(e);
  EXPECT_EQ(e.Cursor(), (std::pair{17, 9}));
}

TEST_F(RendererTest, DiffedFramesKeepTheEmulatorInStep) {
  Emulator e(80, 25);
  Scramble(4000);
  e.Feed(RenderFrame(*renderer, screen, 1, 1, {80, 25}, false));
  for (int frame = 0; frame < 200; ++frame) {
    Scramble(frame % 50);
    const int x = 1 + frame % 80, y = 1 + frame % 25;
    e.Feed(RenderFrame(*renderer, screen, x, y, {80, 25}, false));
    ExpectSame(e);
    ASSERT_EQ(e.Cursor(), (std::pair{x, y})) << "frame " << frame;
  }
}

TEST_F(RendererTest, UnchangedScreenWritesNothing) {
  Scramble(3000);
  EXPECT_FALSE(RenderFrame(*renderer, screen, 5, 5, {80, 25}, false).empty());
  EXPECT_TRUE(RenderFrame(*renderer, screen, 5, 5, {80, 25}, false).empty());
  // A blank whose only change is its invisible foreground is not redrawn.
  screen[3][3] = {' ', 0x40};
  RenderFrame(*renderer, screen, 5, 5, {80, 25}, false);
  screen[3][3] = {' ', 0x4E};
  EXPECT_TRUE(RenderFrame(*renderer, screen, 5, 5, {80, 25}, false).empty());
  EXPECT_EQ(RenderFrame(*renderer, screen, 6, 5, {80, 25}, false), "\x1b[C");
  EXPECT_EQ(RenderFrame(*renderer, screen, 6, 5, {80, 25}, true), "\a");
}

TEST_F(RendererTest, WritesOnlyInsideTheScreenAndTheTerminal) {
  struct Case {
    TerminalSize size;
    int width, height;  // of what may be drawn
  } cases[] = {{{100, 30}, 80, 25}, {{60, 20}, 60, 20}, {{80, 25}, 80, 25}};
  for (const Case& c : cases) {
    Emulator e(100, 30);
    for (int y = 1; y <= 30; ++y) {
      e.Feed("\x1b[" + std::to_string(y) + "H" + std::string(100, '#'));
    }
    auto fresh = std::make_unique<Renderer>();
    Scramble(4000);
    e.Feed(RenderFrame(*fresh, screen, 80, 25, c.size, false));
    ExpectSame(e, c.width, c.height);
    for (int y = 1; y <= 30; ++y) {
      for (int x = 1; x <= 100; ++x) {
        if (x <= c.width && y <= c.height) continue;
        ASSERT_EQ(e.At(x, y).glyph, U'#')
            << x << "," << y << " in a " << c.size.columns << "x" << c.size.rows << " terminal";
      }
    }
    EXPECT_EQ(e.Cursor(), (std::pair{c.width, c.height}));
  }
}

TEST_F(RendererTest, InvalidateRepaintsEverything) {
  Scramble(4000);
  RenderFrame(*renderer, screen, 1, 1, {80, 25}, false);
  Emulator e(80, 25);  // a terminal that lost what it showed
  Invalidate(*renderer);
  e.Feed(RenderFrame(*renderer, screen, 1, 1, {80, 25}, false));
  ExpectSame(e);
}

// Rows something else wrote over, with the cursor moved and the pen left
// changed: the forgotten rows are written whole again, the others stay as
// they are (they are right), and the cursor lands where it should.
TEST_F(RendererTest, ForgottenRowsAreWrittenAgainWhateverTheTerminalShows) {
  Scramble(4000);
  Emulator e(80, 25);
  e.Feed(RenderFrame(*renderer, screen, 10, 10, {80, 25}, false));
  e.Feed("\x1b[1;1H\x1b[41;33mwall: hello" + std::string(150, '#') + "\x1b[20;5H");
  ForgetRows(*renderer, 1, 3);
  e.Feed(RenderFrame(*renderer, screen, 10, 10, {80, 25}, false));
  ExpectSame(e);
  EXPECT_EQ(e.Cursor(), (std::pair{10, 10}));
  EXPECT_TRUE(RenderFrame(*renderer, screen, 10, 10, {80, 25}, false).empty()) << "written once";
}

// Every kind of cursor move: along the row both ways, to the left edge, down
// and up by a few rows or many, from a known column and from the column left
// unknown after the last one was drawn, on a terminal of 80 columns and on a
// wider one where the cursor can stand beyond column 80.
TEST_F(RendererTest, EveryCursorMoveLandsWhereItShould) {
  struct Case {
    int from_x, from_y;  // the cursor before; from_x 0: just after drawing column 80 of from_y
    int to_x, to_y;
  } cases[] = {
      {10, 5, 11, 5}, {10, 5, 9, 5}, {10, 5, 8, 5},   {10, 5, 7, 5},   {10, 5, 3, 5},   {10, 5, 1, 5},
      {10, 5, 10, 6}, {10, 5, 1, 6}, {10, 5, 12, 9},  {10, 5, 10, 12}, {10, 5, 70, 24}, {10, 5, 10, 4},
      {10, 5, 3, 1},  {10, 5, 1, 1}, {10, 5, 80, 25}, {80, 25, 1, 1},  {1, 1, 80, 1},   {0, 5, 79, 5},
      {0, 5, 78, 5},  {0, 5, 1, 6},  {0, 5, 40, 7},   {0, 5, 80, 4},   {0, 24, 80, 25}, {0, 25, 5, 25},
  };
  for (const TerminalSize size : {TerminalSize{80, 25}, TerminalSize{100, 30}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << size.columns << " columns, from " << c.from_x << "," << c.from_y << " to "
                                        << c.to_x << "," << c.to_y);
      auto fresh = std::make_unique<Renderer>();
      Emulator e(size.columns, size.rows);
      Scramble(4000);
      e.Feed(RenderFrame(*fresh, screen, std::max(c.from_x, 1), c.from_y, size, false));
      if (c.from_x == 0) screen[c.from_y - 1][kScreenWidth - 1] = {'#', 0x1E};
      e.Feed(RenderFrame(*fresh, screen, c.to_x, c.to_y, size, false));
      ASSERT_EQ(e.Cursor(), (std::pair{c.to_x, c.to_y}));
      screen[c.to_y - 1][c.to_x - 1] = {'@', 0x2F};
      e.Feed(RenderFrame(*fresh, screen, c.to_x, c.to_y, size, false));
      ExpectSame(e);
      ASSERT_EQ(e.Cursor(), (std::pair{c.to_x, c.to_y}));
    }
  }
}

// Text in few colors, changed every few cells: the unchanged cells between
// changes may be drawn again with the pen as it is, which must not change
// how they look (a blank keeps its background, text its colors and blink).
TEST_F(RendererTest, GapsBetweenChangesKeepTheirLook) {
  constexpr TextAttribute kLooks[] = {0x07, 0x70, 0x74, 0x87, 0x0F, 0x1E};
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const auto glyph = static_cast<std::uint8_t>((x + y) % 3 == 0 ? ' ' : 'a' + (x * 7 + y) % 26);
      screen[y][x] = {glyph, kLooks[static_cast<std::size_t>(x / 9 + y) % std::size(kLooks)]};
    }
  }
  Emulator e(80, 25);
  e.Feed(RenderFrame(*renderer, screen, 1, 1, {80, 25}, false));
  for (int frame = 0; frame < 120; ++frame) {
    const int step = 2 + frame % 5;
    for (int i = frame % step; i < kScreenWidth * kScreenHeight; i += step) {
      Cell& c = screen[i / kScreenWidth][i % kScreenWidth];
      // A new letter in the same colors, or a blank whose invisible
      // foreground alone changes, or now and then another look.
      if (random() % 3 == 0) {
        c.attribute = static_cast<TextAttribute>((c.attribute & 0x70) | (random() % 16));
        c.glyph = ' ';
      } else {
        c.glyph = static_cast<std::uint8_t>('A' + random() % 26);
        if (random() % 10 == 0) c.attribute = kLooks[random() % std::size(kLooks)];
      }
    }
    e.Feed(RenderFrame(*renderer, screen, 1 + frame % 80, 1 + frame % 25, {80, 25}, false));
    ExpectSame(e);
    ASSERT_EQ(e.Cursor(), (std::pair{1 + frame % 80, 1 + frame % 25})) << "frame " << frame;
  }
}

// The SGR between a pen and the cells drawn next in the same frame: only
// what changes, 22 where a bright foreground's intensity would stay on a
// Linux VT, a reset and the whole pen where that is shorter. A frame takes
// its first pen from the default one (no reset) and ends with the default.
TEST_F(RendererTest, ColorChangesTakeTheShortestFormBothTerminalsAgreeOn) {
  struct Case {
    TextAttribute pen;                  // every cell of the screen before, and the frame's first cell
    std::vector<Cell> cells;            // then drawn from column 2 of row 1
    std::vector<std::string_view> sgr;  // the SGR sequences that frame sends
  } cases[] = {
      {0x07, {{'a', 0x0F}}, {"\x1b[97m"}},
      {0x0F, {{'a', 0x0E}}, {"\x1b[93m"}},
      {0x0F, {{'a', 0x07}}, {"\x1b[22;37m"}},
      {0x0F, {{'a', 0x70}}, {"\x1b[0;30;47m"}},                         // shorter than 22;30;47
      {0x0F, {{' ', 0x70}, {'a', 0x70}}, {"\x1b[47m", "\x1b[22;30m"}},  // a blank keeps the intensity
      {0x8F, {{'a', 0x87}}, {"\x1b[22;37m"}},
      {0x8F, {{'a', 0x07}}, {"\x1b[0;37;40m"}},  // shorter than 25;22;37
      {0x87, {{'a', 0x07}}, {"\x1b[25m"}},
      {0x87, {{'a', 0x10}}, {"\x1b[0;30;44m"}},  // shorter than 25;30;44
      {0x87, {{'a', 0x8F}}, {"\x1b[97m"}},
      {0x07, {{'a', 0x1C}}, {"\x1b[91;44m"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pen 0x" << std::hex << int(c.pen) << ", then 0x"
                                      << int(c.cells.back().attribute));
    for (auto& row : screen) std::fill(std::begin(row), std::end(row), Cell{'x', c.pen});
    auto fresh = std::make_unique<Renderer>();
    Emulator e(80, 25);
    e.Feed(RenderFrame(*fresh, screen, 1, 1, {80, 25}, false));
    screen[0][0] = {'y', c.pen};
    for (std::size_t i = 0; i < c.cells.size(); ++i) screen[0][1 + i] = c.cells[i];
    const std::string_view frame = RenderFrame(*fresh, screen, 1, 1, {80, 25}, false);
    e.Feed(frame);
    std::vector<std::string_view> sgr;
    for (std::size_t at = frame.find("\x1b["); at != std::string_view::npos; at = frame.find("\x1b[", at + 1)) {
      const std::size_t end = frame.find_first_of("ABCDHm", at + 2);
      if (frame[end] == 'm') sgr.push_back(frame.substr(at, end - at + 1));
    }
    ASSERT_GE(sgr.size(), 2u);
    EXPECT_EQ(sgr.front().find("[0;"), std::string_view::npos) << sgr.front() << ": a reset after the default pen";
    EXPECT_EQ(sgr.back(), "\x1b[m");
    EXPECT_EQ(std::vector(sgr.begin() + 1, sgr.end() - 1), c.sgr);
    ExpectSame(e);
  }
}

}  // namespace
}  // namespace zel
