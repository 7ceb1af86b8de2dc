// The text console: window, cursor, colors, text output with wrap and
// scroll, key codes, line input, Ctrl-Break and the program's end.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/key_decoder.hpp"
#include "console/renderer.hpp"
#include "console/terminal.hpp"
#include "console/types.hpp"

namespace zel {

inline constexpr int kLineCapacity = 126;
inline constexpr int kKeyQueueCapacity = 512;
// Bytes taken from the terminal at once. The queue is filled only when
// empty, and one read gives at most kMaxEntries for each byte and for its end.
inline constexpr int kReadChunk = 128;
static_assert((kReadChunk + 1) * KeyDecoder::kMaxEntries <= kKeyQueueCapacity);

// Exit statuses and the codes of the run-time error report.
inline constexpr int kBreakStatus = 255;
inline constexpr int kWriteFault = 160;
inline constexpr int kReadFault = 161;

// How the program ends: thrown by EndProgram, by Ctrl-Break and by a failed
// terminal, and caught once in main, which restores the terminal. `signal`
// is the signal that ended it, to be raised again once the terminal is back.
struct ProgramExit {
  int status;
  int signal = 0;
};

struct Window {
  int x1, y1, x2, y2;
};

struct KeyQueue {
  KeyEntry entries[kKeyQueueCapacity];
  int head = 0;
  int count = 0;
};

// The line editor's buffer outlives one ReadLine, so that Ctrl-D and Ctrl-F
// can bring back what it held.
struct LineBuffer {
  std::uint8_t chars[kLineCapacity];
  int length = 0;
  int held = 0;
};

// The one stateful object, passed by reference. It is a value with fixed
// arrays, so whoever owns one (main, a test) sees all of it; the operations
// below are what the layers above use.
struct Console {
  explicit Console(Terminal& terminal);

  Terminal& terminal;
  // What the operations act on.
  Window window{1, 1, kScreenWidth, kScreenHeight};
  int cursor_x = 1, cursor_y = 1;  // screen coordinates
  TextAttribute attribute;
  Screen cells;
  // The console's own bookkeeping, for its parts (console_internal.hpp) and
  // its tests.
  int scrolls = 0;  // times the window scrolled: where the line editor's line went
  bool bell = false;
  KeyQueue keys;
  KeyDecoder decoder;
  // Whether the last read filled the buffer, so that its burst may go on:
  // the one record of it, which decides Esc then a key against Alt and the
  // key, and whether to look for more before the frame (FillKeys). True
  // before the first read, so that keys typed ahead are looked for.
  bool read_filled = true;
  int pending_scan = -1;  // second code of an extended key, -1 if none
  bool break_pending = false;
  LineBuffer line;
  Renderer renderer;
};

void SetWindow(Console& console, int x1, int y1, int x2, int y2);
void ClearWindow(Console& console);
void MoveCursor(Console& console, int x, int y);
void SetTextColor(Console& console, int color);
void SetBackground(Console& console, int color);
void WriteText(Console& console, std::string_view text);
void EndLine(Console& console);
// `text` and its line end as one write: Ctrl-Break acts after both.
void WriteLine(Console& console, std::string_view text);
// True when a code is there to read; consumes nothing. With none queued it
// shows the frame and blocks in the terminal's Read (in poll, on a Linux
// terminal) until input or a signal comes, so
// `while (!KeyWaiting(console)) {}` sleeps rather than spins. False when the
// wait ended without a key: a signal such as a resize, or bytes that make no
// key (or none yet, as the start of a sequence).
bool KeyWaiting(Console& console);
KeyCode ReadKeyCode(Console& console);
// The next frame writes every cell of screen rows `first` to `last` again,
// whatever the terminal was sent before: for a screen that something else
// may have written over.
void RepaintRows(Console& console, int first, int last);
void ReadLine(Console& console);
[[noreturn]] void EndProgram(Console& console, int status);

}  // namespace zel
