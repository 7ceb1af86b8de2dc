#include "support/screen_shot.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "reader/reader.hpp"
#include "support/run_program.hpp"

namespace zel::test {

namespace {

// A terminal in zel's modes marks a break as 0xFF 0 0, so a typed 0xFF
// reaches zel doubled; the virtual terminal hands keys over as they are.
std::string Marked(std::string_view bytes) {
  std::string marked;
  for (const char c : bytes) marked.append(c == '\xff' ? 2 : 1, c);
  return marked;
}

}  // namespace

Shot VirtualConsoleAfter(std::span<const Stroke> keys) {
  std::vector<std::string> texts;
  texts.reserve(keys.size());
  std::vector<Stroke> marked(keys.begin(), keys.end());
  for (Stroke& key : marked) {
    if (key.kind == Stroke::Text) key.text = texts.emplace_back(Marked(key.text));
  }
  VirtualTerminal terminal;
  TypeKeys(terminal, marked);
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
  const Stroke typed[] = {{Stroke::Text, bytes}};
  return VirtualConsoleAfter(typed);
}

}  // namespace zel::test
