// Keys as a user presses them, and the bytes a terminal sends for them:
// the one map from keys to bytes that the tests, the benchmarks and the
// picture tool type with (the key codes a read gives are named in
// console/keys.hpp).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/keys.hpp"
#include "terminal/virtual_terminal.hpp"

namespace zel::test {

// The bytes a terminal sends for keys, its cursor keys in normal mode.
inline constexpr std::string_view kLeftArrowBytes = "\x1b[D";
inline constexpr std::string_view kRightArrowBytes = "\x1b[C";
inline constexpr std::string_view kUpArrowBytes = "\x1b[A";
inline constexpr std::string_view kDownArrowBytes = "\x1b[B";
inline constexpr std::string_view kEnterBytes = "\r";
inline constexpr std::string_view kEscBytes = "\x1b";
inline constexpr std::string_view kCtrlCBytes = "\x03";

// What a terminal sends that is no key: replies to an earlier program's
// queries (colors, a status string) and mouse reports. Each, read at once,
// is dropped whole.
struct NoKey {
  std::string_view name;
  std::string_view bytes;
};
inline constexpr NoKey kNoKeys[] = {
    {"a color reply ended by ST", "\x1b]11;rgb:0000/0000/0000\x1b\\"},
    {"a color reply ended by BEL", "\x1b]10;rgb:ffff/ffff/ffff\a"},
    {"a DCS status reply", "\x1bP1$r0m\x1b\\"},
    {"an X10 mouse report", "\x1b[M !!"},
    {"an X10 mouse report at the largest place it encodes", "\x1b[M#\x7f\x7f"},
    {"an SGR mouse report", "\x1b[<0;5;5M"},
};
// All of them, one after another.
inline std::string AllNoKeys() {
  std::string bytes;
  for (const NoKey& k : kNoKeys) bytes += k.bytes;
  return bytes;
}

// The byte a key that is a character of its own sends: its code.
inline std::string Byte(key::Char code) { return std::string(1, static_cast<char>(code)); }

// `bytes` typed `n` times in one burst.
inline std::string Times(std::string_view bytes, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += bytes;
  return s;
}

// One key as a user presses it; Text types its bytes as they are.
struct Stroke {
  enum Kind : std::uint8_t { Right, Left, Enter, Esc, Text } kind;
  std::string_view text = {};
};
inline constexpr Stroke kRight{Stroke::Right};
inline constexpr Stroke kLeft{Stroke::Left};
inline constexpr Stroke kEnter{Stroke::Enter};
inline constexpr Stroke kEsc{Stroke::Esc};

// How a terminal sends its cursor keys: ESC [ in normal mode, ESC O once a
// program has asked for application mode (as GNU screen asks of the
// terminal it runs in).
enum class CursorKeys { Normal, Application };

// The bytes a terminal sends for a key.
inline std::string KeyBytes(const Stroke& key, CursorKeys mode = CursorKeys::Normal) {
  const bool normal = mode == CursorKeys::Normal;
  switch (key.kind) {
    case Stroke::Right: return std::string(normal ? kRightArrowBytes : "\x1bOC");
    case Stroke::Left: return std::string(normal ? kLeftArrowBytes : "\x1bOD");
    case Stroke::Enter: return std::string(kEnterBytes);
    case Stroke::Esc: return std::string(kEscBytes);
    case Stroke::Text: return std::string(key.text);
  }
  return {};
}
inline std::string KeyBytes(std::span<const Stroke> keys) {
  std::string bytes;
  for (const Stroke& key : keys) bytes += KeyBytes(key);
  return bytes;
}

// Keys typed into a scripted terminal as a user types them: a lone Esc is
// followed by a pause in typing, so it is taken as Esc alone.
inline void TypeKeys(VirtualTerminal& terminal, std::span<const Stroke> keys) {
  for (const Stroke& key : keys) {
    terminal.Type(KeyBytes(key));
    if (key.kind == Stroke::Esc) terminal.Pause();
  }
}

// "right", "left", "enter", "esc"; any other word is typed as it is.
inline Stroke ParseKey(std::string_view word) {
  if (word == "right") return kRight;
  if (word == "left") return kLeft;
  if (word == "enter") return kEnter;
  if (word == "esc") return kEsc;
  return {Stroke::Text, word};
}

}  // namespace zel::test
