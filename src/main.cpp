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
