// The console's backend in a web page: the page draws the console's cells
// in its own grid and gives the keys. Built with emscripten alone.
#pragma once

#include <string_view>

#include "console/console.hpp"
#include "console/terminal.hpp"

namespace zel {

// One per page. Each frame, the page draws the cells that changed; Read waits
// for its keys on the browser's event loop (Asyncify unwinds the reader's
// stack while it waits and winds it back when a key or the time comes), so
// the console's blocking reads stay as they are.
struct BrowserTerminal final : Terminal {
  // Opens the page's grid in the VGA colors with the on-screen keys under it.
  void Open();
  // The console whose cells the page draws at each frame (none: nothing
  // drawn); it outlives its frames.
  void Show(const Console& console);
  // The reader has ended: the screen stays as drawn and the page says so.
  // Returns once the user starts it again (Enter, or the page's button),
  // with nothing of what was typed meanwhile left to read.
  void AwaitRestart(int status);

  TextAttribute StartAttribute() override { return 0x07; }
  TerminalSize Size() override { return {kScreenWidth, kScreenHeight}; }
  // Has the page draw the console's cells and cursor as they now are.
  bool Write(std::string_view bytes) override;
  // Waits up to timeout_ms (-1: without limit) for keys; a page has no
  // signals, no end of input and no hang-up, so it never fails.
  int Read(char* buffer, int size, int timeout_ms) override;
  TerminalEvents TakeEvents() override { return {}; }
  long long MonotonicMs() override;
  // Hands the words to the page's live region, in UTF-8. They are heard
  // when the reader next waits for a key, so that keys typed ahead are
  // heard once, as they end: a change replaces one of its kind not heard
  // yet, and a new screen everything not heard yet.
  void Say(Spoken what, std::span<const std::string_view> parts) override;
  // The page gives the line editor's keys (Ctrl+A, Ctrl+F, ...) to the
  // reader while a line is read, and to the browser otherwise.
  void EditingLine(bool editing) override;

 private:
  const Console* console_ = nullptr;
  bool unheard_ = false;  // words said since the reader last waited
  Spoken last_ = Spoken::Screen;
};

}  // namespace zel
