// Turns the bytes a terminal sends for keys into PC key entries.
#pragma once

#include <cstdint>

namespace zel {

// One entry of the keyboard queue. An extended key has character 0 and its
// scan code (Left 75, Right 77, ...); the entry {0, 0} is Ctrl-Break.
struct KeyEntry {
  std::uint8_t character;
  std::uint8_t scan;
  friend constexpr bool operator==(KeyEntry, KeyEntry) = default;
};

inline constexpr KeyEntry kBreakEntry{0, 0};
// How long a lone Esc waits for the rest of a sequence before it counts as Esc.
inline constexpr int kEscTimeoutMs = 50;

// Pure and bounded: Feed one byte at a time, in whatever split the reads
// gave; each call emits at most two entries. Tick tells it that time passed
// with no byte, which turns a lone Esc into 27.
struct KeyDecoder {
  enum class State : std::uint8_t { Ground, Esc, Csi, CsiBracket, Ss3, Utf8 };

  State state = State::Ground;
  int esc_ms = 0;            // time spent waiting after a lone Esc
  int params[2] = {0, 0};    // CSI/SS3 numeric parameters
  int param_count = 0;
  bool foreign = false;      // private marker or intermediate: not a key we know
  char32_t code_point = 0;   // UTF-8 being assembled
  int utf8_left = 0;
  std::uint8_t utf8_low = 0x80, utf8_high = 0xBF;  // range of the next continuation byte

  static constexpr int kMaxEntries = 2;
  int Feed(std::uint8_t byte, KeyEntry* out);
  int Tick(int elapsed_ms, KeyEntry* out);
  bool EscPending() const { return state == State::Esc; }
  int MsUntilEsc() const { return kEscTimeoutMs - esc_ms; }
};

}  // namespace zel
