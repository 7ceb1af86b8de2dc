#include "console/modified_keys.hpp"

#include <array>
#include <cstddef>

#include "console/cp437.hpp"
#include "console/keys.hpp"

namespace zel {
namespace {

using namespace key;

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

KeyEntries PlainByte(std::uint8_t byte) {
  if (byte == kCtrlC) return {{kBreakEntry}, 1};
  if (byte == 0) return Extended(kScanCtrlAt);  // Ctrl-@ arrives on a PC as an extended key
  if (byte == kDelByte) return Character(kBackspace);
  return Character(byte);
}

KeyEntries CtrlCharacter(std::uint8_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return PlainByte(static_cast<std::uint8_t>(c & 0x1F));
  for (const CtrlKey& k : kCtrlKeys) {
    if (k.key == c) return {{k.entry}, 1};
  }
  return {};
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

KeyEntries ModifiedKey(int code, Mods m) {
  // Ctrl-C and Ctrl+Pause are Ctrl-Break, never lost.
  if (m.ctrl && (code == 'c' || code == 'C' || code == kPauseCode)) return PlainByte(kCtrlC);
  if (code == kPauseCode) return {};
  switch (code) {
    case kEnter: return m.alt ? Extended(kScanAltEnter) : Character(m.ctrl ? kCtrlEnter : kEnter);
    case kTab:
      if (m.alt) return Extended(kScanAltTab);
      if (m.ctrl) return Extended(kScanCtrlTab);
      return m.shift ? Extended(kScanShiftTab) : Character(kTab);
    case kBackspace:
    case kDelByte: return m.alt ? Extended(kScanAltBackspace) : Character(m.ctrl ? kCtrlBackspace : kBackspace);
    case kEsc: return m.alt ? Extended(kScanAltEsc) : Character(kEsc);
    case kSpace: return m.ctrl ? Extended(kScanCtrlAt) : Character(kSpace);
    default: break;
  }
  // A control code is no key of its own in these protocols (Ctrl-C is c
  // with Ctrl), and no code point lies past U+10FFFF.
  if (code < 0x20 || code > 0x10FFFF) return {};
  if (code >= 0x80) {  // a character outside ASCII: only as itself
    if (m.alt || m.ctrl) return {};
    const int byte = Cp437FromUnicode(static_cast<char32_t>(code));
    return byte < 0 ? KeyEntries{} : Character(static_cast<std::uint8_t>(byte));
  }
  const auto c = static_cast<std::uint8_t>(code);
  if (m.alt && m.ctrl) return {};
  if (m.alt) return Extended(kAscii.alt_scan[c]);
  if (m.ctrl) return CtrlCharacter(c);
  return PlainByte(m.shift ? static_cast<std::uint8_t>(kAscii.shifted[c]) : c);
}

}  // namespace zel
