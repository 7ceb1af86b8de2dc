// The console's backend on a Linux terminal: raw mode, signals, poll.
#pragma once

#include <string_view>

#include "console/terminal.hpp"

namespace zel {

// One per process: it owns the terminal modes and the signal handlers.
struct LinuxTerminal final : Terminal {
  // Checks that standard input and output are a terminal of at least 80x25,
  // then enters raw mode. On failure returns why, with the terminal untouched.
  // The message is a constant or lives in a static buffer.
  const char* Open();
  // Gives the terminal its modes back; the screen keeps what it shows.
  // Safe to call more than once, and from a signal handler.
  static void Restore();

  TextAttribute StartAttribute() override { return 0x07; }
  TerminalSize Size() override;
  bool Write(std::string_view bytes) override;
  int Read(char* buffer, int size, int timeout_ms) override;
  TerminalEvents TakeEvents() override;
  long long MonotonicMs() override;
};

}  // namespace zel
