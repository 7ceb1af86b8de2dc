// ReadLine: one edited line from the keyboard, echoed at the cursor and
// then thrown away.
//
// The screen shows the line as the editor holds it, also where the echo
// wrapped onto the next row: erasing steps back over the wrap to the last
// column of the row above and blanks the character there, which the
// backspace of written text (a step left, none at the left edge) would
// not do.
#include <algorithm>
#include <string_view>

#include "console/console.hpp"
#include "console/console_internal.hpp"
#include "console/keys.hpp"

namespace zel {
namespace {

using namespace key;

// Where the line's first character was echoed, and the window's scroll count
// then: the echo on the window's last row scrolls it up, the line with it.
struct LineStart {
  int x, y;
  int scrolls;
};

void Echo(Console& c, std::uint8_t byte) {
  const char ch = static_cast<char>(byte);
  WriteText(c, std::string_view(&ch, 1));
}

// Puts the cursor on the cell of the line's character `i`. A character
// that scrolled out above the window is gone; the cursor stops at the
// window's top-left cell then (no line of 126 fits so few rows in a page).
void CursorToCharacter(Console& c, const LineStart& start, int i) {
  const int width = c.window.x2 - c.window.x1 + 1;
  const int offset = start.x - c.window.x1 + i;
  const int y = start.y - (c.scrolls - start.scrolls) + offset / width;
  if (y < c.window.y1) {
    c.cursor_x = c.window.x1;
    c.cursor_y = c.window.y1;
    return;
  }
  c.cursor_x = c.window.x1 + offset % width;
  c.cursor_y = y;
}

// Blanks the last character and leaves the cursor on its cell. On the
// window's last column the blank takes the cursor down a row, never past
// the last: a character there has scrolled the window already, the cursor
// standing after it. The blank is written text, so Ctrl-Break acts after
// it, with the cursor back on its cell.
void EraseOne(Console& c, const LineStart& start) {
  if (c.line.length == 0) return;
  --c.line.length;
  CursorToCharacter(c, start, c.line.length);
  const int x = c.cursor_x, y = c.cursor_y;
  WriteTextUnchecked(c, " ");
  c.cursor_x = x;
  c.cursor_y = y;
  WriteText(c, {});
}

void RestoreOne(Console& c) {
  if (c.line.length >= c.line.held) return;
  Echo(c, c.line.chars[c.line.length++]);
}

// The line as it now stands, in words, for a terminal that tells them.
void SayLine(Console& c) {
  const std::string_view typed(reinterpret_cast<const char*>(c.line.chars), static_cast<std::size_t>(c.line.length));
  const std::string_view parts[] = {c.line.length > 0 ? "Typed: " : "Typed line erased", typed};
  c.terminal.Say(Spoken::Line, parts);
}

// Tells the terminal that a line is being read, for as long as it is: also
// when Ctrl-Break or a failure ends the program in the middle.
struct EditingLine {
  explicit EditingLine(Terminal& told) : terminal(told) { terminal.EditingLine(true); }
  ~EditingLine() { terminal.EditingLine(false); }
  EditingLine(const EditingLine&) = delete;
  EditingLine& operator=(const EditingLine&) = delete;
  Terminal& terminal;
};

}  // namespace

void ReadLine(Console& c) {
  const EditingLine editing(c.terminal);
  LineBuffer& line = c.line;
  line.length = 0;
  const LineStart start{c.cursor_x, c.cursor_y, c.scrolls};
  for (;;) {
    const KeyCode code = ReadKeyCodeAt(c, WaitSite::ReadLine);
    const int before = line.length;
    switch (code) {
      case 0:  // an extended key: its second code is ignored too
        ReadKeyCodeAt(c, WaitSite::ReadLine);
        break;
      case kEnter:
        line.held = line.length;
        EndLine(c);
        return;
      case kBackspace:
      case kCtrlS: EraseOne(c, start); break;
      case kEsc:
      case kCtrlA:
        while (line.length > 0) EraseOne(c, start);
        break;
      case kCtrlD: RestoreOne(c); break;
      case kCtrlF:
        while (line.length < line.held) RestoreOne(c);
        break;
      default:
        if (code < kSpace || line.length == kLineCapacity) break;  // a control code, or full
        line.chars[line.length++] = code;
        line.held = std::max(line.held, line.length);
        Echo(c, code);
    }
    if (line.length != before) SayLine(c);
  }
}

}  // namespace zel
