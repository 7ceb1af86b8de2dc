// The backend under the console: a byte stream out, a byte stream in.
#pragma once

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
  // Milliseconds on a clock that never goes back: how long a wait took,
  // also one that an event cut short.
  virtual long long MonotonicMs() = 0;
};

}  // namespace zel
