// The console's backend on a Linux terminal: raw mode, signals, poll.
#pragma once

#include <string_view>

#include "console/terminal.hpp"

namespace zel {

// One per process (main's): it owns the terminal modes and the signal
// handlers. Its state lives in file statics of linux_terminal.cpp, not in
// members, because the signal handlers and the std::terminate handler reach
// it without an object: they set its flags, and give the terminal back on
// the way down. The members are main's way in: Open, Restore and EndBySignal
// to start and end, and the Terminal the console calls, over that same state.
struct LinuxTerminal final : Terminal {
  // Checks that standard input and output are a terminal of at least 80x25
  // and that standard input is zel's controlling terminal; waits, stopped,
  // while zel is in the background; then enters raw mode. On failure
  // returns why, with the terminal untouched. The message is a constant or
  // lives in a static buffer. A signal that ends the program while it waits
  // ends it there.
  const char* Open();
  // Gives the terminal its modes back; the screen keeps what it shows.
  // Safe to call more than once.
  void Restore();
  // Restores the terminal, then ends the process by `signal`, as if it had
  // not been handled, but without a core file.
  [[noreturn]] void EndBySignal(int signal);

  TextAttribute StartAttribute() override { return 0x07; }
  TerminalSize Size() override;
  bool Write(std::string_view bytes) override;
  // Blocks in poll on the terminal and the signals' pipe; suspends the
  // process there on SIGTSTP (Suspend), raw mode and a repaint coming back
  // with the continue.
  int Read(char* buffer, int size, int timeout_ms) override;
  TerminalEvents TakeEvents() override;
  bool OutputQueued() override;
  long long MonotonicMs() override;
};

}  // namespace zel
