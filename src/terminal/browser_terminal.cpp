#include "terminal/browser_terminal.hpp"

#include <emscripten.h>

#include <cstdint>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/vga_palette.hpp"

namespace zel {
namespace {

// The page's keys for touch screens, and the bytes each sends: what a
// terminal sends for the same key (Backspace as DEL, Ctrl-Break as Ctrl-C).
struct ScreenKey {
  const char* label;
  const char* bytes;
};
constexpr ScreenKey kScreenKeys[] = {
    {"Left", "\x1b[D"}, {"Right", "\x1b[C"},   {"Enter", "\r"},
    {"Esc", "\x1b"},    {"Backspace", "\x7f"}, {"Ctrl-Break", "\x03"},
};

// A cell is two bytes, glyph then attribute, as the page reads them.
static_assert(sizeof(Cell) == 2 && sizeof(Screen) == 2 * kScreenWidth * kScreenHeight);

// What the page says when the reader has ended, beside its button.
constexpr std::string_view kEndedWords[] = {"The reader has ended. ",
                                            "Press Enter or the Start again button to read again."};

// How new words stand to those not heard yet (Module.zel.say).
enum Heard : int { kReplaceAll = 0, kReplaceLast = 1, kAppend = 2 };

// The page's side (web/glue.js): each call hands over to Module.zel.
// The bodies are JavaScript, which clang-format would garble.
// clang-format off
EM_JS(void, JsOpen, (const std::uint32_t* palette, const char32_t* glyphs, int columns, int rows), {
  Module.zel.open(Array.from(HEAPU32.subarray(palette >> 2, (palette >> 2) + 16)),
                  String.fromCodePoint(...HEAPU32.subarray(glyphs >> 2, (glyphs >> 2) + 256)), columns, rows);
});
EM_JS(void, JsAddKey, (const char* label, const char* bytes), {
  Module.zel.addKey(UTF8ToString(label), UTF8ToString(bytes));
});
EM_JS(void, JsDraw, (const std::uint8_t* cells, int cursor_x, int cursor_y), {
  Module.zel.draw(HEAPU8.subarray(cells, cells + 4000), cursor_x, cursor_y);
});
EM_ASYNC_JS(int, JsRead, (char* buffer, int size, int timeout_ms), {
  return await Module.zel.read(buffer, size, timeout_ms);
});
EM_JS(void, JsSay, (int how), {
  Module.zel.say(how);
});
EM_JS(void, JsSayText, (const char* text, int size), {
  Module.zel.sayText(HEAPU8.slice(text, text + size));
});
EM_JS(void, JsHear, (), {
  Module.zel.hear();
});
EM_JS(void, JsEditing, (int editing), {
  Module.zel.editing(editing !== 0);
});
EM_JS(void, JsEnded, (int status, int ended), {
  Module.zel.ended(status, ended !== 0);
});
// clang-format on

}  // namespace

void BrowserTerminal::Open() {
  JsOpen(kVgaPalette.data(), kCp437ToUnicode.data(), kScreenWidth, kScreenHeight);
  for (const ScreenKey& key : kScreenKeys) JsAddKey(key.label, key.bytes);
}

void BrowserTerminal::Show(const Console& console) { console_ = &console; }

void BrowserTerminal::AwaitRestart(int status) {
  JsEnded(status, 1);
  Say(Spoken::Ended, kEndedWords);
  char bytes[64];
  for (bool enter = false; !enter;) {
    const int n = Read(bytes, sizeof bytes, -1);
    for (int i = 0; i < n; ++i) enter = enter || bytes[i] == '\r';
  }
  // Whatever followed the Enter in its read is dropped with it.
  JsEnded(status, 0);
}

// The renderer writes a frame when the console's cells or its cursor have
// changed: the page draws the console's cells themselves, and the bytes,
// a terminal's, are not needed.
bool BrowserTerminal::Write(std::string_view bytes) {
  static_cast<void>(bytes);
  if (console_ != nullptr) JsDraw(&console_->cells[0][0].glyph, console_->cursor_x, console_->cursor_y);
  return true;
}

void BrowserTerminal::EditingLine(bool editing) { JsEditing(editing ? 1 : 0); }

int BrowserTerminal::Read(char* buffer, int size, int timeout_ms) {
  if (timeout_ms != 0 && unheard_) {  // the reader waits: what it said is what the screen now is
    JsHear();
    unheard_ = false;
  }
  return JsRead(buffer, size, timeout_ms);
}

void BrowserTerminal::Say(Spoken what, std::span<const std::string_view> parts) {
  JsSay(!unheard_ || what == Spoken::Screen ? kReplaceAll : what == last_ ? kReplaceLast : kAppend);
  char text[256];
  int size = 0;
  for (const std::string_view part : parts) {
    for (const char byte : part) {
      if (size > static_cast<int>(sizeof text) - 3) {
        JsSayText(text, size);
        size = 0;
      }
      if (byte == '\n') {  // a line's end, not the glyph of its code
        text[size++] = byte;
      } else {
        size += EncodeGlyph(static_cast<std::uint8_t>(byte), text + size);
      }
    }
  }
  JsSayText(text, size);
  unheard_ = true;
  last_ = what;
}

long long BrowserTerminal::MonotonicMs() { return static_cast<long long>(emscripten_get_now()); }

}  // namespace zel
