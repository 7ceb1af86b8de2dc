// The text console: window, cursor, colours, text output with wrap and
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

// The console operation that waited when the terminal failed; it names the
// location in the run-time error report (0001:0010 + site for a write,
// 0001:0020 + site for a read).
enum class WaitSite : std::uint8_t { KeyWaiting = 0, ReadKeyCode = 1, ReadLine = 2 };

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

struct Console {
  explicit Console(Terminal& terminal);

  Terminal& terminal;
  Window window{1, 1, kScreenWidth, kScreenHeight};
  int cursor_x = 1, cursor_y = 1;  // screen coordinates
  int scrolls = 0;                 // times the window scrolled
  TextAttribute attribute;
  Screen cells;
  bool bell = false;
  KeyQueue keys;
  KeyDecoder decoder;
  bool read_filled = false;  // the last read filled the buffer: its burst may go on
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
bool KeyWaiting(Console& console);
KeyCode ReadKeyCode(Console& console);
void ReadLine(Console& console);
[[noreturn]] void EndProgram(Console& console, int status);

// Brings the terminal up to date with the virtual screen.
void Present(Console& console, WaitSite site);

// For the console's own parts (the line editor).
KeyCode ReadKeyCodeAt(Console& console, WaitSite site);
void WriteTextUnchecked(Console& console, std::string_view text);

}  // namespace zel
