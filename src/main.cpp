// zel: starts the terminal, runs the reader, and turns the program's end
// into an exit status with the terminal given back.
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>

#include "console/console.hpp"
#include "console/linux_terminal.hpp"
#include "shell/reader.hpp"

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
  zel::LinuxTerminal::Restore();
  if (exit.signal != 0) {
    // End as the signal would have ended us, without a core file.
    const struct rlimit no_core {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    signal(exit.signal, SIG_DFL);
    raise(exit.signal);
  }
  return exit.status;
}
