#include "console/modified_keys.hpp"

#include <array>
#include <cstddef>

#include "console/cp437.hpp"
#include "console/keys.hpp"

namespace zel {
namespace {

using namespace key;

// The main block's keys of a US keyboard, by character: the second code
// each gives with Alt, and the character Shift makes of it.
struct AsciiKeys {
  std::array<std::uint8_t, 128> alt_scan{};  // 0: no code with Alt
  std::array<char, 128> shifted{};
};

constexpr AsciiKeys MakeAsciiKeys() {
  AsciiKeys k;
  for (int c = 0; c < 128; ++c) k.shifted[static_cast<std::size_t>(c)] = static_cast<char>(c);
  for (std::size_t i = 0; i + 1 < sizeof kUsKeys; ++i) {
    const auto plain = static_cast<std::size_t>(kUsKeys[i]), shifted = static_cast<std::size_t>(kUsShifted[i]);
    k.alt_scan[plain] = k.alt_scan[shifted] = kUsAltScans[i];
    k.shifted[plain] = kUsShifted[i];
  }
  return k;
}
constexpr AsciiKeys kAscii = MakeAsciiKeys();

// What Ctrl gives with the keys other than the letters, by the key's
// character. Ctrl-@ (and Ctrl-2) is an extended key, as a PC gives it.
struct CtrlKey {
  std::uint8_t key;
  KeyEntry entry;
};
constexpr CtrlKey kCtrlKeys[] = {
    {'@', {0, kScanCtrlAt}},     {'2', {0, kScanCtrlAt}},       {'[', {kEsc, 0}},
    {'\\', {kCtrlBackslash, 0}}, {']', {kCtrlRightBracket, 0}}, {'^', {kCtrlCaret, 0}},
    {'6', {kCtrlCaret, 0}},      {'-', {kCtrlUnderscore, 0}},   {'_', {kCtrlUnderscore, 0}},
};

}  // namespace

int PlainByte(std::uint8_t byte, KeyEntry* out) {
  if (byte == kCtrlC) {
    out[0] = kBreakEntry;
    return 1;
  }
  if (byte == 0) return Extended(kScanCtrlAt, out);  // Ctrl-@ arrives on a PC as an extended key
  if (byte == kDelByte) return Character(kBackspace, out);
  return Character(byte, out);
}

int CtrlCharacter(std::uint8_t c, KeyEntry* out) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return PlainByte(static_cast<std::uint8_t>(c & 0x1F), out);
  for (const CtrlKey& k : kCtrlKeys) {
    if (k.key == c) {
      out[0] = k.entry;
      return 1;
    }
  }
  return 0;
}

std::uint8_t ModifiedScan(std::uint8_t scan, Mods m) {
  if (!m.shift && !m.alt && !m.ctrl) return scan;
  if (scan >= kScanF1 && scan < kScanF1 + kFunctionKeys) {
    const int n = scan - kScanF1;
    const int base = m.alt ? kScanAltF1 : m.ctrl ? kScanCtrlF1 : m.shift ? kScanShiftF1 : kScanF1;
    return static_cast<std::uint8_t>(base + n);
  }
  for (const ModifiedScans& row : kModifiedScans) {
    if (row.plain == scan) return m.alt ? row.alt : m.ctrl ? row.ctrl : m.shift ? row.shift : row.plain;
  }
  return scan;
}

int ModifiedKey(int code, Mods m, KeyEntry* out) {
  // Ctrl-C and Ctrl+Pause are Ctrl-Break, never lost.
  if (m.ctrl && (code == 'c' || code == 'C' || code == kPauseCode)) return PlainByte(kCtrlC, out);
  if (code == kPauseCode) return 0;
  switch (code) {
    case kEnter: return m.alt ? Extended(kScanAltEnter, out) : Character(m.ctrl ? kCtrlEnter : kEnter, out);
    case kTab:
      if (m.alt) return Extended(kScanAltTab, out);
      if (m.ctrl) return Extended(kScanCtrlTab, out);
      return m.shift ? Extended(kScanShiftTab, out) : Character(kTab, out);
    case kBackspace:
    case kDelByte:
      return m.alt ? Extended(kScanAltBackspace, out) : Character(m.ctrl ? kCtrlBackspace : kBackspace, out);
    case kEsc: return m.alt ? Extended(kScanAltEsc, out) : Character(kEsc, out);
    case kSpace: return m.ctrl ? Extended(kScanCtrlAt, out) : Character(kSpace, out);
    default: break;
  }
  // A control code is no key of its own in these protocols (Ctrl-C is c
  // with Ctrl), and no code point lies past U+10FFFF.
  if (code < 0x20 || code > 0x10FFFF) return 0;
  if (code >= 0x80) {  // a character outside ASCII: only as itself
    if (m.alt || m.ctrl) return 0;
    const int byte = Cp437FromUnicode(static_cast<char32_t>(code));
    return byte < 0 ? 0 : Character(static_cast<std::uint8_t>(byte), out);
  }
  const auto c = static_cast<std::uint8_t>(code);
  if (m.alt && m.ctrl) return 0;
  if (m.alt) return Extended(kAscii.alt_scan[c], out);
  if (m.ctrl) return CtrlCharacter(c, out);
  return PlainByte(m.shift ? static_cast<std::uint8_t>(kAscii.shifted[c]) : c, out);
}

}  // namespace zel
