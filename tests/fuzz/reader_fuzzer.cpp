// The whole reader on the virtual console, driven by any key stream (with
// pauses, repaints, resizes and Ctrl-Break from outside) for a bounded
// number of keys: every frame is well-formed and draws only inside the
// screen and the terminal, the cursor stays in the active window, every end
// is status 0 or 255 or a wait for more keys, and the same keys read one
// byte at a time (but for an Esc and the bytes right after it, which tell
// Alt with a key from Esc and the key typed after it) leave the same
// screen. (Not with Ctrl-C among them, as a byte, a break's mark or in an
// extended keyboard protocol's form: the break acts at the first key read after it
// arrives, dropping the keys typed before it, so when it arrives matters,
// as on a PC.)
#include <cstring>
#include <memory>

#include "reader/reader.hpp"
#include "scripted_terminal.hpp"
#include "support/terminal_stream.hpp"

namespace zel::fuzz {
namespace {

constexpr std::size_t kMaxInput = 4096;

struct End {
  bool typed_break = false;  // Ctrl-Break among the typed keys
  bool exited = false;
  int status = 0;
  Screen cells;
  int cursor_x = 0, cursor_y = 0;
};

End Run(const std::uint8_t* data, std::size_t size, bool byte_reads) {
  ScriptedTerminal terminal;
  terminal.Play(data, size, byte_reads);
  auto console = std::make_unique<Console>(terminal);
  Console& c = *console;
  test::TerminalStream stream;
  terminal.before_read = [&] { RequireCursorInWindow(c); };
  terminal.write = [&](std::string_view frame) {
    RequireCursorInWindow(c);
    if (!stream.Feed(frame)) Require(false, stream.Fault());
    return true;
  };
  terminal.on_resize = [&](TerminalSize size) { stream.Resize(size.columns, size.rows); };

  End end;
  KeyDecoder keys;
  for (const char byte : terminal.typed) {
    KeyEntry out[KeyDecoder::kMaxEntries];
    const int n = keys.Feed(static_cast<std::uint8_t>(byte), out);
    for (int k = 0; k < n; ++k) end.typed_break |= out[k] == kBreakEntry;
  }
  try {
    RunReader(c);
  } catch (const ProgramExit& exit) {
    Require(exit.status == 0 || exit.status == kBreakStatus, "the reader ended with a status other than 0 or 255");
    end.exited = true;
    end.status = exit.status;
  } catch (const VirtualTerminal::InputExhausted&) {
  }
  RequireCursorInWindow(c);
  std::memcpy(end.cells, c.cells, sizeof end.cells);
  end.cursor_x = c.cursor_x;
  end.cursor_y = c.cursor_y;
  return end;
}

}  // namespace
}  // namespace zel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zel::fuzz;
  size = std::min(size, kMaxInput);
  const End chunked = Run(data, size, false);
  if (chunked.typed_break) return 0;
  const End bytewise = Run(data, size, true);
  Require(chunked.exited == bytewise.exited && chunked.status == bytewise.status,
          "reading byte by byte ended differently");
  Require(std::memcmp(chunked.cells, bytewise.cells, sizeof chunked.cells) == 0 &&
              chunked.cursor_x == bytewise.cursor_x && chunked.cursor_y == bytewise.cursor_y,
          "reading byte by byte left a different screen");
  return 0;
}
