#include "support/vterm_screen.hpp"

#include <vterm.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "support/utf8.hpp"

namespace zel::test {

namespace {
constexpr uint32_t kWideRightHalf = 0xFFFFFFFF;  // libvterm's mark for the cell after a wide glyph
}  // namespace

struct VtermScreen::Hooks {
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* s = static_cast<VtermScreen*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) s->cursor_visible_ = value->boolean != 0;
    if (prop == VTERM_PROP_MOUSE) s->mouse_reports_ = value->number != VTERM_PROP_MOUSE_NONE;
    return 1;
  }
  static void Reply(const char* bytes, size_t len, void* user) {
    auto* s = static_cast<VtermScreen*>(user);
    if (s->probe_ != nullptr) {
      s->probe_->append(bytes, len);
    } else if (s->reply_) {
      s->reply_(std::string_view(bytes, len));
    }
  }
  static constexpr VTermScreenCallbacks kScreenCallbacks = [] {
    VTermScreenCallbacks callbacks{};  // the rest as libvterm does without us
    callbacks.settermprop = &SetTermProp;
    return callbacks;
  }();

  static VTermScreenCell Cell(const VtermScreen& s, int col, int row) {
    if (col < 1 || col > s.cols_ || row < 1 || row > s.rows_) {
      throw std::out_of_range("cell (" + std::to_string(col) + "," + std::to_string(row) + ") is off the screen");
    }
    VTermScreenCell cell{};
    vterm_screen_get_cell(s.screen_, VTermPos{row - 1, col - 1}, &cell);
    return cell;
  }

  // A PC color, or kDefaultColor or kOtherColor. An RGB color is one of
  // the 16 where it matches the palette.
  static int PcColor(const VtermScreen& s, const VTermColor& color, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) return kDefaultColor;
    if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx < 16 ? PcFromAnsi(color.indexed.idx) : kOtherColor;
    for (int ansi = 0; ansi < 16; ++ansi) {
      VTermColor entry;
      vterm_state_get_palette_color(vterm_obtain_state(s.vt_), ansi, &entry);
      vterm_screen_convert_color_to_rgb(s.screen_, &entry);
      if (entry.rgb.red == color.rgb.red && entry.rgb.green == color.rgb.green && entry.rgb.blue == color.rgb.blue) {
        return PcFromAnsi(ansi);
      }
    }
    return kOtherColor;
  }
};

VtermScreen::VtermScreen(int cols, int rows) : cols_(cols), rows_(rows), vt_(vterm_new(rows, cols)) {
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &Hooks::Reply, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &Hooks::kScreenCallbacks, this);
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::OnReply(std::function<void(std::string_view)> reply) { reply_ = std::move(reply); }

void VtermScreen::SetCharset(Charset charset) {
  switching_ = charset == Charset::SingleByteUntilSwitched ? CharsetSwitch::AtOnce : CharsetSwitch::None;
  SetUtf8(charset == Charset::Utf8);
}

// libvterm takes a new setting at its next reset: a soft one, which keeps
// the cells and the cursor.
void VtermScreen::SetUtf8(bool utf8) {
  if (utf8 == utf8_) return;
  utf8_ = utf8;
  vterm_set_utf8(vt_, utf8 ? 1 : 0);
  vterm_state_reset(vterm_obtain_state(vt_), 0);
}

void VtermScreen::Feed(std::string_view bytes) {
  if (switching_ == CharsetSwitch::None) return FeedInCharset(bytes);
  // libvterm keeps its character set as it was made: ESC % G and ESC % @
  // switch it here, in the terminal's way.
  bool after_this_write = false;
  for (std::size_t at; (at = bytes.find("\x1b%")) != std::string_view::npos && at + 2 < bytes.size();) {
    const char final_byte = bytes[at + 2];
    std::size_t taken = at + 3;
    switch (switching_) {
      case CharsetSwitch::None:
      case CharsetSwitch::AtOnce:
        FeedInCharset(bytes.substr(0, taken));
        if (final_byte == 'G' || final_byte == '@') SetUtf8(final_byte == 'G');
        break;
      case CharsetSwitch::ForLaterReads:
        FeedInCharset(bytes.substr(0, at));
        after_this_write = true;
        break;
      case CharsetSwitch::IgnoredEatsByte:
        FeedInCharset(bytes.substr(0, at));
        taken = std::min(taken + 1, bytes.size());
        break;
      case CharsetSwitch::IgnoredPrintsByte:
        FeedInCharset(bytes.substr(0, at));
        FeedInCharset(bytes.substr(at + 2, 1));
        break;
    }
    bytes.remove_prefix(taken);
  }
  FeedInCharset(bytes);
  if (after_this_write) SetUtf8(true);
}

void VtermScreen::FeedInCharset(std::string_view bytes) {
  if (!utf8_) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    return;
  }
  // libvterm 0.1 garbles a UTF-8 character split across two writes after an
  // escape sequence, so it gets whole characters only.
  cut_.append(bytes);
  const std::size_t whole = cut_.size() - IncompleteUtf8Tail(cut_);
  vterm_input_write(vt_, cut_.data(), whole);
  cut_.erase(0, whole);
}

void VtermScreen::Resize(int cols, int rows) {
  vterm_set_size(vt_, rows, cols);
  cols_ = cols;
  rows_ = rows;
  // libvterm 0.1, shrinking a screen with text below the cursor, scrolls
  // that text up and moves the cursor up by as much, past the top row, where
  // a terminal keeps it on the top row; a line attribute (ESC # 5) set
  // there then crashes it. The cursor goes to the top row, as a terminal
  // has it.
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
  if (cursor.row < 0) {
    const std::string to_top = "\x1b[1;" + std::to_string(cursor.col + 1) + "H";
    vterm_input_write(vt_, to_top.data(), to_top.size());
  }
}

SeenCell VtermScreen::At(int col, int row) const {
  const VTermScreenCell cell = Hooks::Cell(*this, col, row);
  const uint32_t c = cell.chars[0];
  return {c == kWideRightHalf ? U'\0'
          : c == 0            ? U' '
                              : static_cast<char32_t>(c),
          Hooks::PcColor(*this, cell.fg, true), Hooks::PcColor(*this, cell.bg, false), cell.attrs.blink != 0};
}

std::string VtermScreen::RowText(int row) const {
  std::string text;
  for (int col = 1; col <= cols_; ++col) {
    const VTermScreenCell cell = Hooks::Cell(*this, col, row);
    if (cell.chars[0] == kWideRightHalf) continue;
    if (cell.chars[0] == 0) text += ' ';
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) AppendUtf8(text, cell.chars[i]);
  }
  return text;
}

bool VtermScreen::ApplicationKeypad() const {
  std::string sent;
  auto* self = const_cast<VtermScreen*>(this);  // the probe leaves nothing behind
  self->probe_ = &sent;
  vterm_keyboard_key(vt_, VTERM_KEY_KP_0, VTERM_MOD_NONE);
  self->probe_ = nullptr;
  return sent != "0";
}

int VtermScreen::DoubleRows() const {
  int rows = 0;
  for (int row = 0; row < rows_; ++row) {
    const VTermLineInfo* info = vterm_state_get_lineinfo(vterm_obtain_state(vt_), row);
    rows += info->doublewidth || info->doubleheight ? 1 : 0;
  }
  return rows;
}

CellPos VtermScreen::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.col + 1, pos.row + 1};
}

SeenScreen VtermScreen::Seen() const {
  SeenScreen seen(cols_, rows_);
  for (int row = 1; row <= rows_; ++row) {
    for (int col = 1; col <= cols_; ++col) seen.At(col, row) = At(col, row);
  }
  seen.cursor = Cursor();
  return seen;
}

}  // namespace zel::test
