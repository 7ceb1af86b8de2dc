// zel: starts the terminal, runs the reader, and turns the program's end
// into an exit status with the terminal given back.
#include <stdio.h>

#include "console/console.hpp"
#include "console/linux_terminal.hpp"
#include "reader/reader.hpp"

namespace {

zel::LinuxTerminal terminal;

}  // namespace

int main() {
  if (const char* refusal = terminal.Open()) {
    fprintf(stderr, "%s\n", refusal);
    return 1;
  }
  static zel::Console console(terminal);
  // RunReader does not return. Every end of the program, the normal one
  // too, is a ProgramExit thrown from inside the console: EndProgram (Esc or
  // "Goodbye" at the menu), Ctrl-Break, a terminal that fails, a signal that
  // ends the program. Thrown, so that the end can come from any depth of the
  // reader's loops and reach this one place, which gives the terminal back
  // and turns it into the exit status (or ends by the signal once more).
  zel::ProgramExit exit{0};
  try {
    zel::RunReader(console);
  } catch (const zel::ProgramExit& end) {
    exit = end;
  }
  if (exit.signal != 0) zel::LinuxTerminal::EndBySignal(exit.signal);
  zel::LinuxTerminal::Restore();
  return exit.status;
}
