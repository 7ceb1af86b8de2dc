// A terminal emulator in the test: bytes in, what it shows out, through
// libvterm (the emulator of neovim and others). PtySession feeds it a
// program's output; support_test.cpp feeds it the renderer's frames directly.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "support/seen_screen.hpp"

struct VTerm;
struct VTermScreen;

namespace zel::test {

// The character set a terminal shows text in: UTF-8, or a single-byte set
// that stays so (as GNU screen without -U), or one that ESC % G switches to
// UTF-8 and ESC % @ back (as xterm and the Linux console).
enum class Charset { Utf8, SingleByte, SingleByteUntilSwitched };

// How a terminal takes ESC % G and ESC % @ (each whole within one write, as
// programs send them): the way of SingleByteUntilSwitched, or one of the
// other emulators' ways.
enum class CharsetSwitch {
  None,              // not at all: its set stays as it is (Utf8, SingleByte)
  AtOnce,            // from the next byte on (xterm, the Linux console)
  ForLaterReads,     // from the program's next write on; ESC % @ selects UTF-8, its locale's (konsole)
  IgnoredEatsByte,   // nothing, and the byte after them is lost (mlterm in a single-byte encoding)
  IgnoredPrintsByte  // "ESC %" dropped, the byte after it printed (urxvt)
};

class VtermScreen {
 public:
  VtermScreen(int cols, int rows);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  // What the terminal answers to queries (DA, DSR and the like), as typed input.
  void OnReply(std::function<void(std::string_view)> reply);

  // From now on the terminal takes text in `charset`, and ESC % as that
  // charset says.
  void SetCharset(Charset charset);
  // From now on it takes ESC % G and ESC % @ in this way instead.
  void SetSwitching(CharsetSwitch switching) { switching_ = switching; }
  // Whether it takes text as UTF-8 now.
  bool InUtf8() const { return utf8_; }

  // Takes bytes as a program wrote them; a UTF-8 character cut at the end
  // waits for the rest.
  void Feed(std::string_view bytes);
  // A new size, as after a resize of the window.
  void Resize(int cols, int rows);

  int Cols() const { return cols_; }
  int Rows() const { return rows_; }
  // 1-based. An empty cell reads as U+0020; the right half of a wide glyph
  // as 0. Throws std::out_of_range off the screen.
  SeenCell At(int col, int row) const;
  std::string RowText(int row) const;  // every column, as UTF-8
  CellPos Cursor() const;
  bool CursorVisible() const { return cursor_visible_; }
  // True while a mouse click or move would be reported to the program.
  bool MouseReports() const { return mouse_reports_; }
  // True while the keypad sends its application codes (DECKPAM): what
  // keypad 0 would send, asked without sending it.
  bool ApplicationKeypad() const;
  // How many rows are double width or double height (DECDWL, DECDHL).
  int DoubleRows() const;
  // Every cell and the cursor.
  SeenScreen Seen() const;
  // libvterm itself, for a reader of more than a SeenCell holds (the
  // benchmark's byte floor reads every attribute and the pen).
  VTerm* Vterm() const { return vt_; }

 private:
  struct Hooks;  // libvterm's callbacks and look-ups, in the .cpp
  int cols_, rows_;
  VTerm* vt_;
  VTermScreen* screen_;
  std::function<void(std::string_view)> reply_;
  void FeedInCharset(std::string_view bytes);
  void SetUtf8(bool utf8);
  std::string cut_;  // the start of a UTF-8 character the last bytes cut
  CharsetSwitch switching_ = CharsetSwitch::None;
  bool utf8_ = true;
  bool cursor_visible_ = true;
  bool mouse_reports_ = false;
  std::string* probe_ = nullptr;  // while set, the terminal's replies go here instead
};

}  // namespace zel::test
