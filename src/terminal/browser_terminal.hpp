// The console's backend in a web page: the page's terminal emulator shows
// the frames and gives the keys. Built with emscripten alone.
#pragma once

#include <string_view>

#include "console/terminal.hpp"

namespace zel {

// One per page. Write hands each frame to the terminal emulator; Read waits
// for its keys on the browser's event loop (Asyncify unwinds the reader's
// stack while it waits and winds it back when a key or the time comes), so
// the console's blocking reads stay as they are.
struct BrowserTerminal final : Terminal {
  // Opens the page's terminal emulator in the VGA colors with the on-screen
  // keys under it, and sets the modes the renderer relies on.
  void Open();
  // The reader has ended: the modes are given back (the screen stays as
  // drawn) and the page says so. Returns once the user starts it again
  // (Enter, or the page's button), with the renderer's modes set again and
  // nothing of what was typed meanwhile left to read.
  void AwaitRestart(int status);

  TextAttribute StartAttribute() override { return 0x07; }
  TerminalSize Size() override { return {kScreenWidth, kScreenHeight}; }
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

 private:
  bool unheard_ = false;  // words said since the reader last waited
  Spoken last_ = Spoken::Screen;
};

}  // namespace zel
