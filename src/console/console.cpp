#include "console/console.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "console/console_internal.hpp"
#include "console/keys.hpp"

namespace zel {
namespace {

// Where the run-time error report says a write and a read failed, before
// the WaitSite is added: 0001:0010 and 0001:0020.
constexpr int kWriteLocation = 0x0010;
constexpr int kReadLocation = 0x0020;
// How often a frame held back for a slow link looks whether the output has
// gone (a serial line's queue, which only polling tells).
constexpr int kQueueCheckMs = 20;

int WindowWidth(const Console& c) { return c.window.x2 - c.window.x1 + 1; }
int WindowHeight(const Console& c) { return c.window.y2 - c.window.y1 + 1; }

void BlankRow(Console& c, int y) {
  std::fill(&c.cells[y - 1][c.window.x1 - 1], &c.cells[y - 1][c.window.x2], Cell{' ', c.attribute});
}

void LineFeed(Console& c) {
  if (c.cursor_y < c.window.y2) {
    ++c.cursor_y;
    return;
  }
  ++c.scrolls;
  for (int y = c.window.y1; y < c.window.y2; ++y) {
    std::copy(&c.cells[y][c.window.x1 - 1], &c.cells[y][c.window.x2], &c.cells[y - 1][c.window.x1 - 1]);
  }
  BlankRow(c, c.window.y2);
}

// The frame that brings the terminal up to date, with the bell if it rang,
// written; false when the terminal did not take all of it.
bool ShowFrame(Console& c) {
  const std::string_view frame = RenderFrame(c.renderer, c.cells, c.cursor_x, c.cursor_y, c.terminal.Size(), c.bell);
  c.bell = false;
  return frame.empty() || c.terminal.Write(frame);
}

// Shows the last frame, if the terminal takes it, and leaves.
[[noreturn]] void Leave(Console& c, ProgramExit exit) {
  ShowFrame(c);
  throw exit;
}

// Writes the run-time error report at the cursor, "Runtime error 160 at
// 0001:0010." and a line end, and ends the program with the code as status.
[[noreturn]] void Fail(Console& c, int code, int location) {
  char report[48];
  std::snprintf(report, sizeof report, "Runtime error %03d at 0001:%04X.\r\n", code, static_cast<unsigned>(location));
  WriteTextUnchecked(c, report);
  Leave(c, ProgramExit{code});
}

[[noreturn]] void Break(Console& c) {
  c.keys.count = 0;
  c.pending_scan = -1;
  c.break_pending = false;
  WriteTextUnchecked(c, "^C\r\n");
  Leave(c, ProgramExit{kBreakStatus});
}

void CheckBreak(Console& c) {
  if (c.break_pending) Break(c);
}

void Queue(Console& c, KeyEntry entry) {
  if (entry == kBreakEntry) c.break_pending = true;
  // Ctrl-L repaints the whole screen, whatever else has written to the
  // terminal, and is no key to the reader: at no wait does it count.
  if (entry.character == key::kCtrlL) {
    Invalidate(c.renderer);
    return;
  }
  if (c.keys.count == kKeyQueueCapacity) return;  // full: the key is lost, as on a PC
  c.keys.entries[(c.keys.head + c.keys.count) % kKeyQueueCapacity] = entry;
  ++c.keys.count;
}

void QueueAll(Console& c, const KeyEntry* entries, int n) {
  for (int i = 0; i < n; ++i) Queue(c, entries[i]);
}

TerminalEvents TakeEvents(Console& c) {
  const TerminalEvents events = c.terminal.TakeEvents();
  if (events.terminate != 0) Leave(c, ProgramExit{128 + events.terminate, events.terminate});
  if (events.repaint) Invalidate(c.renderer);
  if (events.forgotten_row != 0) ForgetRows(c.renderer, events.forgotten_row, events.forgotten_row);
  if (events.interrupt) Queue(c, kBreakEntry);
  return events;
}

// The decoder learns where a read ended: Esc and a key in one read are the
// key with Alt, in two reads Esc and the key.
void EndOfRead(Console& c) {
  c.read_filled = false;
  KeyEntry out[KeyDecoder::kMaxEntries];
  QueueAll(c, out, c.decoder.EndOfRead(out));
}

void Decode(Console& c, const char* bytes, int n) {
  for (int i = 0; i < n; ++i) {
    KeyEntry out[KeyDecoder::kMaxEntries];
    QueueAll(c, out, c.decoder.Feed(static_cast<std::uint8_t>(bytes[i]), out));
  }
  // A read that filled the buffer may have more of the same burst behind
  // it; its end is known once the terminal has nothing more at once.
  if (n == kReadChunk) {
    c.read_filled = true;
  } else {
    EndOfRead(c);
  }
}

// Shows the frame and waits for input, without limit unless a lone Esc is
// pending; returns what the read returned. A wait that brought no byte
// counts the time that passed toward the Esc, also when a signal cut it
// short, so that a storm of them cannot hold the Esc back.
int WaitForInput(Console& c, WaitSite site, char* bytes) {
  // On a slow link the frame waits while output is still on its way, and
  // keys that come meanwhile supersede it: only the newest screen is sent.
  while (c.terminal.OutputQueued()) {
    const int timeout = c.decoder.EscPending() ? std::min(c.decoder.MsUntilEsc(), kQueueCheckMs) : kQueueCheckMs;
    const long long start = c.terminal.MonotonicMs();
    const int n = c.terminal.Read(bytes, kReadChunk, timeout);
    if (n != 0) return n;
    TakeEvents(c);
    if (c.decoder.EscPending()) {
      const long long waited = std::clamp(c.terminal.MonotonicMs() - start, 0LL, static_cast<long long>(timeout));
      KeyEntry out[KeyDecoder::kMaxEntries];
      QueueAll(c, out, c.decoder.Tick(static_cast<int>(waited), out));
    }
    if (c.keys.count > 0) return 0;
  }
  Present(c, site);
  const int timeout = c.decoder.EscPending() ? c.decoder.MsUntilEsc() : -1;
  const long long start = c.terminal.MonotonicMs();
  const int n = c.terminal.Read(bytes, kReadChunk, timeout);
  if (n != 0) return n;
  TakeEvents(c);
  if (timeout >= 0) {
    const long long waited = std::clamp(c.terminal.MonotonicMs() - start, 0LL, static_cast<long long>(timeout));
    KeyEntry out[KeyDecoder::kMaxEntries];
    QueueAll(c, out, c.decoder.Tick(static_cast<int>(waited), out));
  }
  return 0;
}

// Takes what the terminal has into the key queue. Its outcomes:
// - bytes typed already: decoded, without a frame;
// - none, but keys from the end of the last read or from a signal
//   (Ctrl-Break from outside): queued, without a frame;
// - nothing at all: the frame is shown and the terminal waited on; what
//   comes is decoded, or the wait ends with a signal or with the Esc's
//   time, which queues the Esc. Each of these can leave the queue empty
//   (a resize, or bytes that are no key yet);
// - the program ends: on a signal that ends it, on a frame the terminal
//   does not take (the write fault) and on input that failed for good
//   (the read fault).
void FillKeys(Console& c, WaitSite site) {
  char bytes[kReadChunk];
  // Only a read that filled the buffer may have more of its burst behind it
  // at once; after a short one the terminal had nothing more, and asking
  // again before the frame would cost a system call on every key typed by
  // hand (a key that lands in between is read by the wait after the frame).
  int n = c.read_filled ? c.terminal.Read(bytes, kReadChunk, 0) : 0;
  if (n == 0) {
    if (c.read_filled) EndOfRead(c);
    TakeEvents(c);
    if (c.keys.count > 0) return;
    n = WaitForInput(c, site, bytes);
    if (n == 0) return;
  }
  if (n < 0) {
    TakeEvents(c);
    Fail(c, kReadFault, kReadLocation + static_cast<int>(site));
  }
  Decode(c, bytes, n);
}

}  // namespace

Console::Console(Terminal& t) : terminal(t), attribute(static_cast<TextAttribute>(t.StartAttribute() & ~kBlinkBit)) {
  for (auto& row : cells) std::fill(std::begin(row), std::end(row), Cell{' ', attribute});
}

void SetWindow(Console& c, int x1, int y1, int x2, int y2) {
  if (!(1 <= x1 && x1 <= x2 && x2 <= kScreenWidth && 1 <= y1 && y1 <= y2 && y2 <= kScreenHeight)) return;
  c.window = {x1, y1, x2, y2};
  c.cursor_x = x1;
  c.cursor_y = y1;
}

void ClearWindow(Console& c) {
  for (int y = c.window.y1; y <= c.window.y2; ++y) BlankRow(c, y);
  c.cursor_x = c.window.x1;
  c.cursor_y = c.window.y1;
}

void MoveCursor(Console& c, int x, int y) {
  if (x < 1 || x > WindowWidth(c) || y < 1 || y > WindowHeight(c)) return;
  c.cursor_x = c.window.x1 + x - 1;
  c.cursor_y = c.window.y1 + y - 1;
}

void SetTextColor(Console& c, int color) {
  const int code = color & 0xFF;
  c.attribute = static_cast<TextAttribute>((c.attribute & kBackgroundBits) | (code & kForegroundBits) |
                                           (code >= 16 ? kBlinkBit : 0));
}

void SetBackground(Console& c, int color) { c.attribute = WithBackground(c.attribute, color); }

void WriteTextUnchecked(Console& c, std::string_view text) {
  for (const char ch : text) {
    const auto byte = static_cast<std::uint8_t>(ch);
    switch (byte) {
      case '\a': c.bell = true; break;
      case '\b':
        if (c.cursor_x > c.window.x1) --c.cursor_x;
        break;
      case '\r': c.cursor_x = c.window.x1; break;
      case '\n': LineFeed(c); break;
      default:
        c.cells[c.cursor_y - 1][c.cursor_x - 1] = {byte, c.attribute};
        if (++c.cursor_x > c.window.x2) {
          c.cursor_x = c.window.x1;
          LineFeed(c);
        }
    }
  }
}

void WriteText(Console& c, std::string_view text) {
  WriteTextUnchecked(c, text);
  CheckBreak(c);
}

void EndLine(Console& c) { WriteText(c, "\r\n"); }

void WriteLine(Console& c, std::string_view text) {
  WriteTextUnchecked(c, text);
  EndLine(c);
}

void Present(Console& c, WaitSite site) {
  if (ShowFrame(c)) return;
  TakeEvents(c);  // a write cut short by a signal that ends the program
  // The terminal took none or part of the frame: what it shows is not known,
  // so the report's frame repaints it all.
  Invalidate(c.renderer);
  Fail(c, kWriteFault, kWriteLocation + static_cast<int>(site));
}

bool KeyWaiting(Console& c) {
  if (c.pending_scan >= 0 || c.keys.count > 0) return true;
  FillKeys(c, WaitSite::KeyWaiting);
  return c.keys.count > 0;
}

KeyCode ReadKeyCodeAt(Console& c, WaitSite site) {
  KeyCode code;
  if (c.pending_scan >= 0) {
    code = static_cast<KeyCode>(c.pending_scan);
    c.pending_scan = -1;
  } else {
    while (c.keys.count == 0) FillKeys(c, site);
    const KeyEntry entry = c.keys.entries[c.keys.head];
    c.keys.head = (c.keys.head + 1) % kKeyQueueCapacity;
    --c.keys.count;
    if (entry == kBreakEntry) {
      code = key::kCtrlC;
    } else if (entry.character == 0) {
      code = 0;
      c.pending_scan = entry.scan;
    } else {
      code = entry.character;
    }
  }
  CheckBreak(c);
  return code;
}

KeyCode ReadKeyCode(Console& c) { return ReadKeyCodeAt(c, WaitSite::ReadKeyCode); }

void RepaintRows(Console& c, int first, int last) { ForgetRows(c.renderer, first, last); }

void EndProgram(Console& c, int status) { Leave(c, ProgramExit{status}); }

}  // namespace zel
