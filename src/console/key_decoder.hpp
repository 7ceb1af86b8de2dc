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
// How long an Esc, or an "Esc [" or "Esc O" that may start a sequence,
// waits for the rest before it counts as a key of its own.
inline constexpr int kEscTimeoutMs = 100;

// Pure and bounded: Feed one byte at a time, in whatever split the reads
// gave, and EndOfRead where a read ended; each call emits at most
// kMaxEntries entries. Tick tells it that time passed with no byte, which
// turns a pending Esc into its key.
//
// Where a read ends matters only right after an Esc: a key typed after Esc
// arrives in a read of its own, while a terminal sends Alt-x ("Esc x") in
// one. So Esc and a byte in the same read are that key with Alt, and in
// two reads Esc and then the key; "[" and "O" continue a sequence either
// way, so a sequence split after its Esc (a slow link) is still the key.
struct KeyDecoder {
  enum class State : std::uint8_t {
    Ground,       // between keys
    Utf8,         // inside a UTF-8 character
    Esc,          // after Esc
    Csi,          // after "Esc ["
    CsiBracket,   // after "Esc [ [" (the Linux console's F1-F5)
    Ss3,          // after "Esc O"
    StringStart,  // after Esc and a string's introducer (] P X _ ^)
    String,       // inside a string sequence (OSC, DCS, SOS, PM, APC)
    Mouse,        // inside an X10 mouse report ("Esc [ M" and three coordinates)
  };
  static constexpr int kMaxEntries = 3;
  static constexpr int kMaxParams = 3;
  static constexpr int kMaxParam = 0x10FFFF;  // parameters saturate at the last code point

  State state = State::Ground;
  // A break on the line, as the terminal's input modes mark it (PARMRK):
  // 0xFF 0 0 is Ctrl-Break, whatever state it lands in, and a typed 0xFF
  // comes doubled. 0xFF 0 and another byte marks a byte received with an
  // error, which is taken as it came.
  enum class Mark : std::uint8_t { None, Ff, FfNul };
  Mark mark = Mark::None;
  // After Esc (also in Csi and Ss3 before their first parameter byte).
  bool alt = false;        // an Esc came just before, in the same read: the key has Alt
  bool split = false;      // the read ended after the Esc: what follows is a key of its own
  bool in_string = false;  // the Esc came inside a string: "Esc \" ends it
  int esc_ms = 0;          // time spent waiting for what follows
  // Csi and Ss3: numeric parameters, each with its first sub-parameter.
  int params[kMaxParams] = {};
  int subparams[kMaxParams] = {};
  int param_count = 0;
  int sub_level = 0;     // 0: in a parameter, 1: in its first sub-parameter, 2: past it
  bool foreign = false;  // private marker or intermediate: not a key we know
  // StringStart: the introducer.
  std::uint8_t introducer = 0;
  // Utf8.
  char32_t code_point = 0;
  int utf8_left = 0;
  std::uint8_t utf8_low = 0x80, utf8_high = 0xBF;  // range of the next continuation byte
  bool utf8_alt = false;                           // after Esc: a character with Alt, which has no code
  // Mouse.
  int mouse_left = 0;       // coordinates still to come
  bool mouse_lead = false;  // the first byte of a two-byte coordinate came

  int Feed(std::uint8_t byte, KeyEntry* out);
  int EndOfRead(KeyEntry* out);
  int Tick(int elapsed_ms, KeyEntry* out);
  // True while what came so far is a key unless more follows soon.
  bool EscPending() const;
  int MsUntilEsc() const { return kEscTimeoutMs - esc_ms; }
};

}  // namespace zel
