// The line editor on any key stream, line after line, in windows of every
// shape: the line never holds more than 126 characters, the echo never
// touches a cell outside the window, the cursor never leaves it, Enter
// leaves the cursor at the window's left edge, and the only way out is
// Ctrl-Break. While the line's start is inside the window (the echo on the
// last row scrolls it up), the screen shows the line the editor holds, from
// its start across every wrap, erased cells blank after it, the cursor
// after its last character.
#include <algorithm>
#include <memory>
#include <utility>

#include "scripted_terminal.hpp"

namespace zel::fuzz {
namespace {

struct Place {
  Window window;
  int x, y;  // the cursor, window-relative
};

// The first byte of the input picks one.
constexpr Place kPlaces[] = {
    {{1, 4, 80, 25}, 1, 22},   // a page break on the page window's last row: the echo scrolls
    {{1, 4, 80, 25}, 1, 12},   // a page break halfway down
    {{1, 1, 80, 25}, 41, 13},  // the whole screen, from its middle
    {{10, 5, 30, 8}, 1, 4},    // a narrow window: the echo wraps every 21 characters
    {{1, 25, 80, 25}, 80, 1},  // one row, from its last column
    {{80, 1, 80, 25}, 1, 25},  // one column
    {{40, 12, 40, 12}, 1, 1},  // one cell
};

constexpr Cell kOutside{'#', 0x1E};

void RequireLine(const Console& c) {
  const LineBuffer& line = c.line;
  Require(0 <= line.length && line.length <= line.held && line.held <= kLineCapacity,
          "line holds more than 126 characters");
}

void RequireOutsideUntouched(const Console& c, const Window& w) {
  for (int y = 1; y <= kScreenHeight; ++y) {
    for (int x = 1; x <= kScreenWidth; ++x) {
      if (x >= w.x1 && x <= w.x2 && y >= w.y1 && y <= w.y2) continue;
      Require(c.cells[y - 1][x - 1] == kOutside, "echo outside the window");
    }
  }
}

constexpr TextAttribute kEcho = 0x08;

// Where a line began, and what is known of how long it grew.
struct LineStart {
  int x, y, scrolls;
  int most = 0;  // the most characters seen held
};

void RequireScreenShowsLine(const Console& c, LineStart& start) {
  const Window& w = c.window;
  const int width = w.x2 - w.x1 + 1;
  const int top = start.y - (c.scrolls - start.scrolls);
  if (top < w.y1) return;  // scrolled out: what is left is only kept inside the window
  start.most = std::max(start.most, c.line.length);
  const auto at = [&](int i) {
    const int offset = start.x - w.x1 + i;
    return std::pair{w.x1 + offset % width, top + offset / width};
  };
  for (int i = 0; i < start.most; ++i) {
    const auto [x, y] = at(i);
    const Cell want{i < c.line.length ? c.line.chars[i] : std::uint8_t{' '}, kEcho};
    Require(c.cells[y - 1][x - 1] == want, i < c.line.length ? "a character of the line not where the echo puts it"
                                                             : "an erased character still on the screen");
  }
  Require(at(c.line.length) == std::pair{c.cursor_x, c.cursor_y}, "cursor not after the line's last character");
}

}  // namespace
}  // namespace zel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zel;
  using namespace zel::fuzz;
  if (size == 0) return 0;
  const Place& place = kPlaces[data[0] % std::size(kPlaces)];
  ScriptedTerminal terminal;
  terminal.Play(data + 1, std::min<std::size_t>(size - 1, 4096), false);
  auto console = std::make_unique<Console>(terminal);
  Console& c = *console;
  for (auto& row : c.cells) std::fill(std::begin(row), std::end(row), kOutside);
  const Window& w = place.window;
  SetWindow(c, w.x1, w.y1, w.x2, w.y2);
  MoveCursor(c, place.x, place.y);
  SetTextColor(c, kEcho);
  SetBackground(c, 0);

  const auto check = [&] {
    RequireLine(c);
    RequireCursorInWindow(c);
    Require(c.window.x1 == w.x1 && c.window.y1 == w.y1 && c.window.x2 == w.x2 && c.window.y2 == w.y2, "window changed");
    RequireOutsideUntouched(c, w);
  };
  LineStart start{};
  terminal.before_read = [&] {
    check();
    RequireScreenShowsLine(c, start);
  };
  terminal.write = [&](std::string_view) {
    check();
    return true;
  };
  try {
    for (;;) {
      start = {c.cursor_x, c.cursor_y, c.scrolls};
      ReadLine(c);
      check();
      Require(c.cursor_x == w.x1, "Enter left the cursor off the window's left edge");
    }
  } catch (const ProgramExit& exit) {
    Require(exit.status == kBreakStatus, "line editor ended other than by Ctrl-Break");
  } catch (const VirtualTerminal::InputExhausted&) {
  }
  check();
  return 0;
}
