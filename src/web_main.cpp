// zel in a web page: the reader on the page's grid, started again
// whenever the user asks once it has ended.
#include <optional>

#include "console/console.hpp"
#include "reader/reader.hpp"
#include "terminal/browser_terminal.hpp"

namespace {

zel::BrowserTerminal terminal;
// Each run gets a console as the program's start finds it; it lives in
// static storage, as the native reader's does.
std::optional<zel::Console> console;

}  // namespace

int main() {
  terminal.Open();
  for (;;) {
    console.emplace(terminal);
    terminal.Show(*console);
    int status = 0;
    try {
      zel::RunReader(*console);
    } catch (const zel::ProgramExit& end) {
      status = end.status;
    }
    terminal.AwaitRestart(status);
  }
}
