// zel: starts the terminal, runs the reader, and turns the program's end
// into an exit status with the terminal given back; or, asked by an option,
// prints the issue as text or writes it into a folder.
#include <stdio.h>
#include <string.h>

#include "console/console.hpp"
#include "export/write_files.hpp"
#include "reader/reader.hpp"
#include "terminal/linux_terminal.hpp"

namespace {

zel::LinuxTerminal terminal;

constexpr char kUsage[] =
    "Usage: zel [--text | --export DIR | --help | --version]\n"
    "Reads Zel issue 6 full-screen in a terminal of 80x25 or more; with an option:\n"
    "  --text        print the whole issue as UTF-8 text on standard output\n"
    "  --export DIR  write the issue into DIR (made if missing): its screens as\n"
    "                ANSI files of code page 437 with a SAUCE record (title.ans,\n"
    "                news-1.ans ...), each article and the whole issue as text\n"
    "  --help        print this help\n"
    "  --version     print the version\n";

// What the command line asks for, or -1 to run the reader. Only one option
// at a time, and nothing else. As a reading account's login shell zel is
// handed `-c <command>` (sshd runs even its forced command so): that is the
// reader too, whatever the command says, so no client reaches an option.
int RunOption(int argc, char** argv) {
  if (argc <= 1 || strcmp(argv[1], "-c") == 0) return -1;
  const char* option = argv[1];
  if (argc == 2 && strcmp(option, "--help") == 0) return fputs(kUsage, stdout) < 0 || fflush(stdout) != 0 ? 1 : 0;
  if (argc == 2 && strcmp(option, "--version") == 0) {
    return fputs("zel " ZEL_VERSION "\n", stdout) < 0 || fflush(stdout) != 0 ? 1 : 0;
  }
  if (argc == 2 && strcmp(option, "--text") == 0) return zel::PrintIssueText();
  if (argc == 3 && strcmp(option, "--export") == 0 && argv[2][0] != '\0') return zel::WriteExport(argv[2]);
  if (argc == 2 && strncmp(option, "--export=", 9) == 0 && option[9] != '\0') return zel::WriteExport(option + 9);
  fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = RunOption(argc, argv); status >= 0) return status;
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
  if (exit.signal != 0) terminal.EndBySignal(exit.signal);
  terminal.Restore();
  return exit.status;
}
