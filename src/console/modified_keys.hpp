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

// A character key; an extended key, or nothing for scan code 0.
constexpr KeyEntries Character(std::uint8_t character) { return {{{character, 0}}, 1}; }
constexpr KeyEntries Extended(std::uint8_t scan) { return scan == 0 ? KeyEntries{} : KeyEntries{{{0, scan}}, 1}; }

// A byte typed on its own: Ctrl-C is Ctrl-Break, NUL Ctrl-@, DEL Backspace.
KeyEntries PlainByte(std::uint8_t byte);
// Ctrl with a main-block key: its control code, nothing if it has none.
KeyEntries CtrlCharacter(std::uint8_t c);
// The scan code an extended key gives with modifiers; Alt before Ctrl
// before Shift where several are held.
std::uint8_t ModifiedScan(std::uint8_t scan, Mods m);
// A key named by its code point, with modifiers: what the extended keyboard
// protocols send, and Esc with a key in one read.
KeyEntries ModifiedKey(int code, Mods m);

}  // namespace zel
