// zel: starts the terminal, runs the reader, and turns the program's end
// into an exit status with the terminal given back; or, asked by an option,
// prints the issue as text or writes it into a folder.
#include <errno.h>
#include <pwd.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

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
    "  -h, --help    print this help\n"
    "  --version     print the version and the licence\n"
    "\n"
    "Keys: the arrows move the highlight, Enter opens an article and turns the\n"
    "page, Esc at the menu leaves, Ctrl-C breaks off, Ctrl-L repaints.\n"
    "\n"
    "See man zel for the keys in full, the terminal it needs and exit statuses.\n";

constexpr char kVersion[] = "zel " ZEL_VERSION
                            "\n"
                            "Copyright (c) 2026 The zel developers.\n"
                            "License MIT: <https://opensource.org/license/mit>.\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n";

// Help or version on standard output; a write error (a full disk, a closed
// pipe) is a message and status 1, as for --text.
int Print(const char* text) {
  if (fputs(text, stdout) >= 0 && fflush(stdout) == 0) return 0;
  fprintf(stderr, "zel: cannot write the standard output: %s\n", strerror(errno));
  return 1;
}

// A command line zel does not take: what was wrong, and where to look.
int Refuse(const char* format, const char* what, const char* other = "") {
  fputs("zel: ", stderr);
  fprintf(stderr, format, what, other);
  fputs("\nTry 'zel --help' for more information.\n", stderr);
  return 2;
}

// Whether this program is the login shell of the account running it, as
// for a public reading account: the shell in the password database is this
// very file.
bool IsOwnLoginShell() {
  const passwd* account = getpwuid(getuid());
  struct stat shell {
  }, self{};
  return account != nullptr && account->pw_shell != nullptr && stat(account->pw_shell, &shell) == 0 &&
         stat("/proc/self/exe", &self) == 0 && shell.st_dev == self.st_dev && shell.st_ino == self.st_ino;
}

bool IsAction(const char* argument) {
  return strcmp(argument, "--text") == 0 || strcmp(argument, "--export") == 0 ||
         strncmp(argument, "--export=", 9) == 0 || strcmp(argument, "--help") == 0 || strcmp(argument, "-h") == 0 ||
         strcmp(argument, "--version") == 0;
}

// What the command line asks for, or -1 to run the reader. One option at a
// time, and nothing else. As a login shell zel is handed `-c <command>`
// (sshd runs even its forced command so): that is the reader too, whatever
// the command says. As the login shell of its own account (a reading
// account anyone may enter) it takes no option at all, so that neither an
// ssh client nor a local user (`su zel -- --export DIR`) reaches one.
int RunOption(int argc, char** argv) {
  if (argc <= 1 || strcmp(argv[1], "-c") == 0 || IsOwnLoginShell()) return -1;
  const char* option = argv[1];
  if (!IsAction(option)) {
    return option[0] == '-' ? Refuse("unknown option '%s'", option) : Refuse("unexpected argument '%s'", option);
  }
  const char* folder = nullptr;
  int used = 2;  // the arguments the option takes, zel's name among them
  if (strcmp(option, "--export") == 0) {
    folder = argc > 2 ? argv[2] : "";
    used = 3;
  } else if (strncmp(option, "--export=", 9) == 0) {
    folder = option + 9;
  }
  if (folder != nullptr && folder[0] == '\0') return Refuse("option '%s' needs a folder: --export DIR", "--export");
  if (argc > used) {
    return IsAction(argv[used]) ? Refuse("'%s' and '%s' cannot be given together", option, argv[used])
                                : Refuse("unexpected argument '%s'", argv[used]);
  }
  if (strcmp(option, "--help") == 0 || strcmp(option, "-h") == 0) return Print(kUsage);
  if (strcmp(option, "--version") == 0) return Print(kVersion);
  if (folder == nullptr) return zel::PrintIssueText();
  return zel::WriteExport(folder);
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
