// The backend under the console: a byte stream out, a byte stream in.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "console/types.hpp"

namespace zel {

struct TerminalSize {
  int columns;
  int rows;
};

// What arrived asynchronously (by signal) since the last TakeEvents.
struct TerminalEvents {
  bool interrupt = false;  // Ctrl-Break from outside (SIGINT)
  bool repaint = false;    // the terminal's contents or size may have changed
  int terminate = 0;       // a signal that ends the program, 0 if none
  int forgotten_row = 0;   // a row (1-25) something else wrote on, to draw again; 0 if none
};

// What a change of the screen was, for a terminal that also tells it in
// words (a web page's live region, for screen readers): the words of a
// change replace those of an earlier one of the same kind not yet heard, and
// a new screen replaces everything not yet heard.
enum class Spoken : std::uint8_t {
  Screen,     // a whole screen: the title screen, a page
  Highlight,  // the menu's highlight moved
  Line,       // the typed line at a page break changed
  Ended,      // the reader has ended
};

struct Terminal {
  virtual ~Terminal() = default;
  // The attribute the console starts with.
  virtual TextAttribute StartAttribute() = 0;
  virtual TerminalSize Size() = 0;
  // Writes every byte; false when the terminal cannot take them.
  virtual bool Write(std::string_view bytes) = 0;
  // Waits up to timeout_ms (-1: without limit) for input. Returns the number
  // of bytes read, 0 when the time ran out or an event arrived first, and -1
  // when input has failed for good (end of file, hang-up, I/O error). On a
  // real terminal it is also where the process stops: after Ctrl-Z (SIGTSTP)
  // Read suspends it, with the terminal given back meanwhile, and the
  // continue returns as an event (a repaint).
  virtual int Read(char* buffer, int size, int timeout_ms) = 0;
  virtual TerminalEvents TakeEvents() = 0;
  // Whether what was written is still on its way to the screen (a slow
  // link's queue): a frame written now would queue behind it, and the keys
  // that come meanwhile could make it stale. A terminal that cannot tell
  // says no.
  virtual bool OutputQueued() { return false; }
  // Milliseconds on a clock that never goes back: how long a wait took,
  // also one that an event cut short.
  virtual long long MonotonicMs() = 0;
  // Tells what changed in words: `parts` in order, each a text in code page
  // 437, read one after the other (a part is a line or a sentence). A
  // terminal that only shows cells ignores it.
  virtual void Say(Spoken what, std::span<const std::string_view> parts) {
    static_cast<void>(what);
    static_cast<void>(parts);
  }
  // The line editor starts (true) or stops (false) reading a line: for a
  // terminal that hands the keys it has no use for elsewhere (a web page's
  // Ctrl+F to the browser's find, but at a page break to the line editor).
  virtual void EditingLine(bool editing) { static_cast<void>(editing); }
};

}  // namespace zel
