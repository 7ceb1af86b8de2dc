// A terminal that passes every call on to a scripted one, with a look at
// the program before each read and a say over each frame it writes: for
// tests and fuzzers that watch the console as it runs, or make its
// terminal fail.
#pragma once

#include <functional>
#include <string_view>

#include "console/terminal.hpp"
#include "terminal/virtual_terminal.hpp"

namespace zel::test {

struct WatchedTerminal : Terminal {
  explicit WatchedTerminal(VirtualTerminal& scripted) : inner(scripted) {}

  VirtualTerminal& inner;
  std::function<void()> before_read;
  // Takes each frame in place of the inner terminal's Write, and says
  // whether it was written.
  std::function<bool(std::string_view)> write;
  int frames = 0;  // Write calls, this one counted when `write` runs

  TextAttribute StartAttribute() override { return inner.StartAttribute(); }
  TerminalSize Size() override { return inner.Size(); }
  bool Write(std::string_view bytes) override {
    ++frames;
    return write ? write(bytes) : inner.Write(bytes);
  }
  int Read(char* buffer, int size, int timeout_ms) override {
    if (before_read) before_read();
    return inner.Read(buffer, size, timeout_ms);
  }
  TerminalEvents TakeEvents() override { return inner.TakeEvents(); }
  long long MonotonicMs() override { return inner.MonotonicMs(); }
};

}  // namespace zel::test
