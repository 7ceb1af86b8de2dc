// A fuzz input played as a typing session on the virtual terminal, with a
// look at the console before every read and at every frame it writes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/keys.hpp"
#include "support/watched_terminal.hpp"
#include "terminal/virtual_terminal.hpp"

namespace zel::fuzz {

// A broken promise: say which, and crash so that libFuzzer keeps the input.
inline void Require(bool ok, std::string_view what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

// The window inside the screen and the cursor inside the window.
inline void RequireCursorInWindow(const Console& c) {
  const Window& w = c.window;
  Require(1 <= w.x1 && w.x1 <= w.x2 && w.x2 <= kScreenWidth && 1 <= w.y1 && w.y1 <= w.y2 && w.y2 <= kScreenHeight,
          "window outside the screen");
  Require(w.x1 <= c.cursor_x && c.cursor_x <= w.x2 && w.y1 <= c.cursor_y && c.cursor_y <= w.y2,
          "cursor outside the active window");
}

// The typed input comes from Play; each frame goes to `write`, by default
// nowhere.
struct ScriptedTerminal final : test::WatchedTerminal {
  ScriptedTerminal() : WatchedTerminal(keys) {
    write = [](std::string_view) { return true; };
  }

  VirtualTerminal keys;  // serves the typed input
  std::function<void(TerminalSize)> on_resize;

  // The bytes of `data` are typed as they come, each run of them served by
  // one read (of at most what the console asks for). 0xFF starts a command:
  //   FF FF       a typed 0xFF
  //   FF '|'      a new read starts here
  //   FF 'P'      a pause in typing: a lone Esc before it counts as Esc
  //   FF 'R'      the terminal asks for a repaint (SIGWINCH, same size)
  //   FF 'S' c r  the terminal is now c % 121 columns by r % 41 rows (SIGWINCH)
  //   FF 'I'      Ctrl-Break from outside (SIGINT)
  // Any other command, or one cut short by the end, is skipped. With
  // `byte_reads` every typed key is a read of its own, but for an Esc and
  // the two keys after it: a terminal sends Alt with a key, and a string's
  // introducer with what follows, in one read. A key is a byte, or the
  // terminal's mark of one (0xFF and the byte after it; 0xFF 0 and the byte
  // after that), which it queues whole.
  void Play(const std::uint8_t* data, std::size_t size, bool byte_reads) {
    std::string run;
    // Inside a mark, after its 0xFF or its 0xFF 0; and the keys typed after
    // the last Esc, up to 2.
    enum class Mark : std::uint8_t { None, Ff, FfNul } mark = Mark::None;
    int since_esc = 2;
    const auto type = [&](std::uint8_t byte) {
      run += static_cast<char>(byte);
      typed += static_cast<char>(byte);
      if (mark == Mark::None && byte == 0xFF) {
        mark = Mark::Ff;
      } else if (mark == Mark::Ff && byte == 0) {
        mark = Mark::FfNul;
      } else {
        mark = Mark::None;  // a marked Esc is an Esc to the decoder too
        since_esc = byte == key::kEsc ? 0 : std::min(since_esc + 1, 2);
      }
    };
    const auto flush = [&] {
      if (!run.empty()) keys.Type(run);
      run.clear();
    };
    for (std::size_t i = 0; i < size; ++i) {
      if (data[i] != 0xFF || i + 1 == size) {
        if (data[i] != 0xFF) type(data[i]);
      } else {
        switch (data[++i]) {
          case 0xFF: type(0xFF); break;
          case '|': flush(); break;
          case 'P':
            flush();
            keys.Pause();
            break;
          case 'R':
            flush();
            Repaint(std::nullopt);
            break;
          case 'I':
            flush();
            keys.Signal({.interrupt = true});
            break;
          case 'S':
            if (i + 2 >= size) return flush();
            flush();
            Repaint(TerminalSize{data[i + 1] % 121, data[i + 2] % 41});
            i += 2;
            break;
          default: break;
        }
      }
      if (byte_reads && mark == Mark::None && since_esc == 2) flush();
    }
    flush();
  }

  // The size changes when the console hears of it, as on a real terminal.
  TerminalEvents TakeEvents() override {
    const TerminalEvents events = WatchedTerminal::TakeEvents();
    if (events.repaint && !resizes_.empty()) {
      if (resizes_.front()) {
        keys.size = *resizes_.front();
        if (on_resize) on_resize(keys.size);
      }
      resizes_.pop_front();
    }
    return events;
  }

  std::string typed;  // every byte Play typed, in order

 private:
  void Repaint(std::optional<TerminalSize> size) {
    keys.Signal({.repaint = true});
    resizes_.push_back(size);
  }

  std::deque<std::optional<TerminalSize>> resizes_;  // one per repaint, in order
};

}  // namespace zel::fuzz
