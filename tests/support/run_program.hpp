// A program run on a scripted terminal until it ends or waits for more
// input than was typed: the one way the tests, the benchmarks and the
// picture tool run the console or the reader.
#pragma once

#include "console/console.hpp"
#include "terminal/virtual_terminal.hpp"

namespace zel::test {

// How a run of the program ended.
struct Outcome {
  enum Kind { Exited, Waiting } kind;  // Waiting: for more input than was typed
  int status = 0;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};
inline constexpr Outcome kWaiting{Outcome::Waiting, 0};
inline Outcome ExitedWith(int status) { return {Outcome::Exited, status}; }

// Runs `body` (code on a console over a VirtualTerminal) until it ends the
// program, which EndProgram and the console's failures do by throwing
// ProgramExit, or until the terminal has no more input for it.
template <typename F>
Outcome RunProgram(F&& body) {
  try {
    body();
  } catch (const ProgramExit& exit) {
    return ExitedWith(exit.status);
  } catch (const VirtualTerminal::InputExhausted&) {
    return kWaiting;
  }
  return ExitedWith(-1);  // returned normally
}

}  // namespace zel::test
