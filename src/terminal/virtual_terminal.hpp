// A terminal for tests and tools: scripted input, recorded output.
#pragma once

#include <deque>
#include <string>

#include "console/terminal.hpp"

namespace zel {

struct VirtualTerminal final : Terminal {
  // One scripted step: a burst of typed bytes (served by as few reads as
  // the buffer allows; the next burst comes after its last byte was read),
  // an event, or a pause in typing of `pause_ms` on the terminal's clock (a
  // timed read waits out as much of it as its time allows; a read without
  // limit all of it).
  struct Input {
    std::string bytes;
    TerminalEvents events;
    int pause_ms = 0;
  };
  // A pause longer than any wait of the program's.
  static constexpr int kLongPause = 60 * 60 * 1000;

  TextAttribute start_attribute = 0x07;
  TerminalSize size{kScreenWidth, kScreenHeight};
  std::deque<Input> input;
  std::string output;      // every byte written
  int writes = 0;          // successful Write calls (frames)
  long long clock_ms = 0;  // the terminal's clock: moved on by pauses and timed reads that run out
  int fail_write_at = 0;   // the Nth Write fails (1-based); 0: never
  // With no input left, a read without time limit throws InputExhausted
  // (so a test sees where the program waits, with the screen as it was)
  // or, when false, fails like a terminal at end of file.
  bool throw_when_exhausted = true;

  struct InputExhausted {};

  void Type(std::string_view bytes) {
    if (!bytes.empty()) input.push_back({std::string(bytes), {}});
  }
  void Signal(TerminalEvents events) { input.push_back({{}, events}); }
  void Pause(int ms = kLongPause) { input.push_back({{}, {}, ms > 0 ? ms : 1}); }

  TextAttribute StartAttribute() override { return start_attribute; }
  TerminalSize Size() override { return size; }
  bool Write(std::string_view bytes) override;
  // Serves the scripted input in order; with none left a timed read runs out.
  int Read(char* buffer, int size, int timeout_ms) override;
  TerminalEvents TakeEvents() override;
  long long MonotonicMs() override { return clock_ms; }

 private:
  bool PassPauses(int& left_ms);

  TerminalEvents pending_;
  bool burst_ended_ = false;  // the last read took a burst's last bytes
};

}  // namespace zel
