#include "screen_shot.hpp"

#include <algorithm>
#include <memory>

#include "reader/reader.hpp"
#include "run_program.hpp"

namespace zel::test {

Shot VirtualConsoleAfter(std::span<const Stroke> keys) {
  VirtualTerminal terminal;
  TypeKeys(terminal, keys);
  auto console = std::make_unique<Console>(terminal);
  Shot shot;
  // Waiting for the next key leaves the screen as the user sees it.
  if (const Outcome outcome = RunProgram([&] { RunReader(*console); }); outcome.kind == Outcome::Exited) {
    shot.exit_status = outcome.status;
  }
  std::copy(&console->cells[0][0], &console->cells[0][0] + kScreenWidth * kScreenHeight, &shot.cells[0][0]);
  shot.cursor_x = console->cursor_x;
  shot.cursor_y = console->cursor_y;
  return shot;
}

Shot VirtualConsoleAfter(std::string_view bytes) {
  // A terminal in zel's modes marks a break as 0xFF 0 0, so a typed 0xFF
  // reaches zel doubled; the virtual terminal hands keys over as they are.
  std::string marked;
  for (const char c : bytes) marked.append(c == '\xff' ? 2 : 1, c);
  const Stroke typed[] = {{Stroke::Text, marked}};
  return VirtualConsoleAfter(typed);
}

}  // namespace zel::test
