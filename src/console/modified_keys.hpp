// What the keys of a PC keyboard give with Shift, Ctrl and Alt held: the
// character or extended key its BIOS gives, or nothing where it gives none.
// The key decoder's states find the key and its modifiers; this says what
// they make.
#pragma once

#include <cstdint>

#include "console/key_decoder.hpp"

namespace zel {

// The byte most terminals send for Backspace, and the protocols' code for it.
inline constexpr std::uint8_t kDelByte = 0x7F;

// The modifiers held with a key.
struct Mods {
  bool shift = false, alt = false, ctrl = false;
};

// What one key gives, written to `out` (room for one entry); each returns
// how many entries it wrote, 0 where the keyboard gives nothing.
//
// A character key; an extended key, or nothing for scan code 0.
inline int Character(std::uint8_t character, KeyEntry* out) {
  out[0] = {character, 0};
  return 1;
}
inline int Extended(std::uint8_t scan, KeyEntry* out) {
  if (scan == 0) return 0;
  out[0] = {0, scan};
  return 1;
}

// A byte typed on its own: Ctrl-C is Ctrl-Break, NUL Ctrl-@, DEL Backspace.
int PlainByte(std::uint8_t byte, KeyEntry* out);
// Ctrl with a main-block key: its control code, nothing if it has none.
int CtrlCharacter(std::uint8_t c, KeyEntry* out);
// The scan code an extended key gives with modifiers; Alt before Ctrl
// before Shift where several are held.
std::uint8_t ModifiedScan(std::uint8_t scan, Mods m);
// A key named by its code point, with modifiers: what the extended keyboard
// protocols send, and Esc with a key in one read.
int ModifiedKey(int code, Mods m, KeyEntry* out);

}  // namespace zel
