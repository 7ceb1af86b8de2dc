#include "console/key_decoder.hpp"

#include <algorithm>
#include <iterator>

#include "console/keys.hpp"
#include "console/modified_keys.hpp"

namespace zel {
namespace {

using namespace key;

// --- Byte classes ------------------------------------------------------------

constexpr std::uint8_t kBel = 0x07, kEscByte = 0x1B;
constexpr std::uint8_t kMarkByte = 0xFF;  // starts a mark of the terminal's (see KeyDecoder::Mark)

constexpr bool IsControl(std::uint8_t b) { return b < 0x20; }
constexpr bool IsPrintable(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }
constexpr bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }
// Bytes that make a CSI sequence one no key sends: a private marker at its
// start (< = > ?) or an intermediate before its final byte.
constexpr bool IsForeign(std::uint8_t b) { return (b >= 0x3C && b <= 0x3F) || (b >= 0x20 && b <= 0x2F); }
constexpr bool IsFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
constexpr std::uint8_t kCsi8 = 0x9B, kSs38 = 0x8F;
constexpr bool IsContinuation(std::uint8_t b) { return b >= 0x80 && b <= 0xBF; }
constexpr bool IsTwoByteLead(std::uint8_t b) { return b >= 0xC2 && b <= 0xDF; }
// The introducers of string sequences after Esc: OSC, DCS, SOS, APC, PM.
constexpr bool IsStringIntroducer(std::uint8_t b) { return b == ']' || b == 'P' || b == 'X' || b == '_' || b == '^'; }
// Keys that Esc in the same read gives Alt.
constexpr bool TakesAlt(std::uint8_t b) {
  return IsPrintable(b) || b == kEnter || b == kTab || b == kBackspace || b == kDelByte;
}

// --- Modifiers ---------------------------------------------------------------

// The modifier parameter of the extended protocols: 1 + shift 1, alt 2,
// ctrl 4 (the others, such as Super or Caps Lock, change nothing here).
constexpr Mods ModsOf(int param, bool alt) {
  const int bits = param > 0 ? param - 1 : 0;
  return {(bits & 1) != 0, alt || (bits & 2) != 0, (bits & 4) != 0};
}

// --- Key tables --------------------------------------------------------------

// Scan codes of the CSI and SS3 sequences that end in a letter, from "A"
// on; 0 where none.
constexpr std::uint8_t kLetterKeys[] = {
    kScanUp,     kScanDown,   kScanRight,  kScanLeft,   0, kScanEnd, 0, kScanHome,  // A-H
    0,           0,           0,           0,           0, 0,        0,             // I-O
    kScanF1 + 0, kScanF1 + 1, kScanF1 + 2, kScanF1 + 3,                             // P-S
};

std::uint8_t LetterKey(std::uint8_t final_byte) {
  const int i = final_byte - 'A';
  return i >= 0 && i < static_cast<int>(std::size(kLetterKeys)) ? kLetterKeys[i] : 0;
}

// Scan codes of "CSI n ~" by n; 0 where none.
constexpr std::uint8_t kTildeKeys[] = {
    0, kScanHome,   kScanIns,    kScanDel,    kScanEnd,    kScanPgUp,   kScanPgDn,   kScanHome, kScanEnd,  // 0-8
    0, 0,           kScanF1 + 0, kScanF1 + 1, kScanF1 + 2, kScanF1 + 3, kScanF1 + 4,                       // 9-15
    0, kScanF1 + 5, kScanF1 + 6, kScanF1 + 7, kScanF1 + 8, kScanF1 + 9,                                    // 16-21
    0, kScanF11,    kScanF12,                                                                              // 22-24
};

std::uint8_t TildeKey(int n) { return n >= 0 && n < static_cast<int>(std::size(kTildeKeys)) ? kTildeKeys[n] : 0; }

// The character an application-mode keypad key ("SS3 p" is 0), 0 if none.
std::uint8_t KeypadKey(std::uint8_t final_byte) {
  if (final_byte >= 'j' && final_byte <= 'y') return static_cast<std::uint8_t>("*+,-./0123456789"[final_byte - 'j']);
  return final_byte == 'X' ? '=' : 0;
}

// The keypad key of an extended protocol's code, nullptr for any other.
const KeypadCode* KeypadCodeOf(int code) {
  const int i = code - kFirstKeypadCode;
  return i >= 0 && i < static_cast<int>(std::size(kKeypadCodes)) ? &kKeypadCodes[i] : nullptr;
}

// --- States ------------------------------------------------------------------

void StartEsc(KeyDecoder& d, bool in_string) {
  d.state = KeyDecoder::State::Esc;
  d.alt = d.split = false;
  d.in_string = in_string;
  d.esc_ms = 0;
}

void StartSequence(KeyDecoder& d, KeyDecoder::State state) {
  d.state = state;
  d.param_count = d.sub_level = 0;
  std::fill(std::begin(d.params), std::end(d.params), 0);
  std::fill(std::begin(d.subparams), std::end(d.subparams), 0);
  d.foreign = false;
  d.esc_ms = 0;  // "Esc [" waits for the rest as Esc did
}

// UTF-8 lead bytes; the ranges of the first continuation byte exclude
// overlong forms, surrogates and code points past U+10FFFF.
void StartUtf8(KeyDecoder& d, std::uint8_t byte, bool alt) {
  d.utf8_low = 0x80;
  d.utf8_high = 0xBF;
  if (byte >= 0xC2 && byte <= 0xDF) {
    d.utf8_left = 1;
    d.code_point = byte & 0x1F;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    d.utf8_left = 2;
    d.code_point = byte & 0x0F;
    if (byte == 0xE0) d.utf8_low = 0xA0;
    if (byte == 0xED) d.utf8_high = 0x9F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    d.utf8_left = 3;
    d.code_point = byte & 0x07;
    if (byte == 0xF0) d.utf8_low = 0x90;
    if (byte == 0xF4) d.utf8_high = 0x8F;
  } else {
    return;  // stray continuation or invalid byte
  }
  d.utf8_alt = alt;
  d.state = KeyDecoder::State::Utf8;
}

int FeedGround(KeyDecoder& d, std::uint8_t byte, KeyEntry* out) {
  if (byte == kEscByte) {
    StartEsc(d, false);
    return 0;
  }
  if (byte < 0x80) return PlainByte(byte, out);
  // The 8-bit CSI and SS3 of a terminal that sends them (after S8C1T): no
  // UTF-8 character starts with either.
  if (byte == kCsi8 || byte == kSs38) {
    d.alt = d.split = false;
    StartSequence(d, byte == kCsi8 ? KeyDecoder::State::Csi : KeyDecoder::State::Ss3);
    return 0;
  }
  StartUtf8(d, byte, false);
  return 0;
}

int FeedUtf8(KeyDecoder& d, std::uint8_t byte, KeyEntry* out) {
  if (byte < d.utf8_low || byte > d.utf8_high) {
    d.state = KeyDecoder::State::Ground;  // broken: drop it, then take the byte afresh
    return FeedGround(d, byte, out);
  }
  d.code_point = (d.code_point << 6) | (byte & 0x3F);
  d.utf8_low = 0x80;
  d.utf8_high = 0xBF;
  if (--d.utf8_left > 0) return 0;
  d.state = KeyDecoder::State::Ground;
  return ModifiedKey(static_cast<int>(d.code_point), {.alt = d.utf8_alt}, out);
}

// Esc as a key of its own, then `byte` afresh.
int EscThen(KeyDecoder& d, std::uint8_t byte, KeyEntry* out) {
  d.state = KeyDecoder::State::Ground;
  const int n = Character(kEsc, out);
  return n + FeedGround(d, byte, out + n);
}

// The byte after a lone Esc that starts no sequence or string: in the next
// read, Esc and then the byte as a key of its own; in the same read, the
// key with Alt, or a second Esc, which waits to tell Alt-Esc from Alt with
// a sequence.
int KeyAfterEsc(KeyDecoder& d, std::uint8_t byte, KeyEntry* out) {
  if (d.split) {
    if (byte != kEscByte) return EscThen(d, byte, out);
    StartEsc(d, false);
    return Character(kEsc, out);
  }
  if (byte == kEscByte) {  // Esc with Alt, or Alt with a sequence
    d.alt = true;
    d.esc_ms = 0;
    return 0;
  }
  if (TakesAlt(byte)) {
    d.state = KeyDecoder::State::Ground;
    return ModifiedKey(byte, {.alt = true}, out);
  }
  if (byte >= 0x80) {
    d.state = KeyDecoder::State::Ground;
    StartUtf8(d, byte, true);
    return 0;
  }
  return EscThen(d, byte, out);  // another control code, Ctrl-C among them
}

int FeedEsc(KeyDecoder& d, std::uint8_t byte, KeyEntry* out) {
  if (byte == '[' || byte == 'O') {  // in the same read or the next: a sequence
    StartSequence(d, byte == '[' ? KeyDecoder::State::Csi : KeyDecoder::State::Ss3);
    return 0;
  }
  if (d.in_string && byte == '\\') {  // the string's terminator
    d.state = KeyDecoder::State::Ground;
    return 0;
  }
  if (d.alt) {  // Esc Esc, then no sequence: Alt-Esc
    d.state = KeyDecoder::State::Ground;
    const int n = Extended(kScanAltEsc, out);
    return n + FeedGround(d, byte, out + n);
  }
  if (IsStringIntroducer(byte)) {  // a string, or Alt with that key: what follows tells
    d.state = KeyDecoder::State::StringStart;
    d.introducer = byte;
    return 0;
  }
  return KeyAfterEsc(d, byte, out);
}

// Adds a digit, ';' or ':' to the parameters; false for any other byte.
inline bool CollectParameter(KeyDecoder& d, std::uint8_t byte) {
  if (IsDigit(byte)) {
    if (d.param_count == 0) d.param_count = 1;
    if (d.param_count > KeyDecoder::kMaxParams || d.sub_level > 1) return true;  // beyond what keys use
    int& p = (d.sub_level == 0 ? d.params : d.subparams)[d.param_count - 1];
    p = p * 10 + (byte - '0');
    if (p > KeyDecoder::kMaxParam) p = KeyDecoder::kMaxParam;
    return true;
  }
  if (byte == ';') {
    d.param_count = std::min(std::max(d.param_count, 1) + 1, KeyDecoder::kMaxParams + 1);
    d.sub_level = 0;
    return true;
  }
  if (byte == ':') {
    d.param_count = std::max(d.param_count, 1);
    d.sub_level = std::min(d.sub_level + 1, 2);
    return true;
  }
  return false;
}

int DispatchCsi(KeyDecoder& d, std::uint8_t final_byte, KeyEntry* out) {
  const int* p = d.params;
  const Mods m = ModsOf(p[1], d.alt);
  if (d.subparams[1] == 3) return 0;  // a key's release, in the protocol that reports them
  switch (final_byte) {
    case '~':
      if (p[0] == 27 && d.param_count >= 3) return ModifiedKey(p[2], m, out);  // CSI 27 ; mods ; code ~
      return Extended(ModifiedScan(TildeKey(p[0]), m), out);
    case '^': return Extended(ModifiedScan(TildeKey(p[0]), {.alt = d.alt, .ctrl = true}), out);  // urxvt
    case '@': return Extended(ModifiedScan(TildeKey(p[0]), {.alt = d.alt, .ctrl = true}), out);  // urxvt, with Shift
    case 'u': {                                        // CSI code ; mods u, and CSI code : shifted ; mods u
      if (const KeypadCode* k = KeypadCodeOf(p[0])) {  // Shift makes no other character of a keypad key
        if (k->character == 0) return Extended(ModifiedScan(k->scan, m), out);
        return ModifiedKey(k->character, {.alt = m.alt, .ctrl = m.ctrl}, out);
      }
      const int code = m.shift && d.subparams[0] != 0 ? d.subparams[0] : p[0];
      return ModifiedKey(code, m, out);
    }
    case 'Z': return Extended(kScanShiftTab, out);
    case 'M':
      if (d.param_count != 0) return 0;    // urxvt's mouse report: CSI b ; x ; y M
      d.state = KeyDecoder::State::Mouse;  // X10: three coordinates follow
      d.mouse_left = 3;
      d.mouse_lead = false;
      return 0;
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // urxvt's Shift with an arrow
      return Extended(LetterKey(static_cast<std::uint8_t>(final_byte - 'a' + 'A')), out);
    case 'R':  // F3 is "CSI R" or "CSI 1 ; mods R", a cursor position report "CSI row ; column R"
      if (p[0] > 1 || (d.param_count >= 2 && p[1] <= 1)) return 0;
      [[fallthrough]];
    default: return Extended(ModifiedScan(LetterKey(final_byte), m), out);
  }
}

int FeedCsi(KeyDecoder& d, std::uint8_t byte, KeyEntry* out) {
  if (CollectParameter(d, byte)) return 0;
  if (byte == '[' && d.param_count == 0 && !d.foreign) {
    d.state = KeyDecoder::State::CsiBracket;  // Linux console F1-F5: ESC [ [ A..E
    return 0;
  }
  if (IsForeign(byte)) {
    d.foreign = true;
    return 0;
  }
  if (!IsFinal(byte)) {  // a control or non-ASCII byte breaks the sequence: drop it, take the byte afresh
    d.state = KeyDecoder::State::Ground;
    return FeedGround(d, byte, out);
  }
  d.state = KeyDecoder::State::Ground;
  return d.foreign ? 0 : DispatchCsi(d, byte, out);
}

int FeedCsiBracket(KeyDecoder& d, std::uint8_t byte, KeyEntry* out) {
  d.state = KeyDecoder::State::Ground;
  if (byte >= 'A' && byte <= 'E') {
    return Extended(ModifiedScan(static_cast<std::uint8_t>(kScanF1 + byte - 'A'), {.alt = d.alt}), out);
  }
  if (IsPrintable(byte)) return 0;
  return FeedGround(d, byte, out);
}

int DispatchSs3(KeyDecoder& d, std::uint8_t final_byte, KeyEntry* out) {
  // Modifiers as "SS3 1 ; m P" or, from older terminals, "SS3 m P".
  const Mods m = ModsOf(d.param_count >= 2 ? d.params[1] : d.params[0], d.alt);
  if (final_byte == 'M') return ModifiedKey(kEnter, m, out);  // keypad Enter
  if (const std::uint8_t c = KeypadKey(final_byte)) return Character(c, out);
  if (final_byte >= 'a' && final_byte <= 'd') {  // urxvt's Ctrl with an arrow
    return Extended(ModifiedScan(LetterKey(static_cast<std::uint8_t>(final_byte - 'a' + 'A')), {.ctrl = true}), out);
  }
  return Extended(ModifiedScan(LetterKey(final_byte), m), out);
}

int FeedSs3(KeyDecoder& d, std::uint8_t byte, KeyEntry* out) {
  if (CollectParameter(d, byte)) return 0;
  if (IsForeign(byte)) {
    d.foreign = true;
    return 0;
  }
  d.state = KeyDecoder::State::Ground;
  if (!IsFinal(byte)) return FeedGround(d, byte, out);
  return d.foreign ? 0 : DispatchSs3(d, byte, out);
}

// A string's introducer that no string followed: Alt with that key, or,
// when the read ended after the Esc, Esc and the key.
int IntroducerAsKey(KeyDecoder& d, KeyEntry* out) {
  d.state = KeyDecoder::State::Ground;
  if (!d.split) return ModifiedKey(d.introducer, {.alt = true}, out);
  const int n = Character(kEsc, out);
  return n + Character(d.introducer, out + n);
}

int FeedStringStart(KeyDecoder& d, std::uint8_t byte, KeyEntry* out) {
  if (IsControl(byte)) {
    const int n = IntroducerAsKey(d, out);
    return n + FeedGround(d, byte, out + n);
  }
  d.state = KeyDecoder::State::String;
  return 0;
}

// A string keeps nothing of what it holds, so any length is dropped whole;
// it ends at BEL or "Esc \", and a control byte typed into one that never
// ends (its introducer pasted alone, say) ends it and counts as a key.
int FeedString(KeyDecoder& d, std::uint8_t byte, KeyEntry* out) {
  if (byte == kBel) {
    d.state = KeyDecoder::State::Ground;
    return 0;
  }
  if (byte == kEscByte) {
    StartEsc(d, true);
    return 0;
  }
  if (!IsControl(byte)) return 0;
  d.state = KeyDecoder::State::Ground;
  return FeedGround(d, byte, out);
}

// Each coordinate of an X10 report is a byte of 32 and up, or, in mode
// 1005, UTF-8 of one or two bytes. A lead byte followed by a continuation
// byte is taken as one coordinate: an X10 report reads so only at a column
// past 130 on a terminal of more than 95 rows.
int FeedMouse(KeyDecoder& d, std::uint8_t byte, KeyEntry* out) {
  if (IsControl(byte)) {  // no report holds one: the report was cut short
    d.state = KeyDecoder::State::Ground;
    return FeedGround(d, byte, out);
  }
  if (d.mouse_lead) {
    d.mouse_lead = false;
    const bool same = IsContinuation(byte);
    if (--d.mouse_left == 0) {
      d.state = KeyDecoder::State::Ground;
      return same ? 0 : FeedGround(d, byte, out);
    }
    if (same) return 0;
  }
  if (IsTwoByteLead(byte)) {
    d.mouse_lead = true;
    return 0;
  }
  if (--d.mouse_left == 0) d.state = KeyDecoder::State::Ground;
  return 0;
}

int FeedState(KeyDecoder& d, std::uint8_t byte, KeyEntry* out) {
  switch (d.state) {
    case KeyDecoder::State::Ground: return FeedGround(d, byte, out);
    case KeyDecoder::State::Utf8: return FeedUtf8(d, byte, out);
    case KeyDecoder::State::Esc: return FeedEsc(d, byte, out);
    case KeyDecoder::State::Csi: return FeedCsi(d, byte, out);
    case KeyDecoder::State::CsiBracket: return FeedCsiBracket(d, byte, out);
    case KeyDecoder::State::Ss3: return FeedSs3(d, byte, out);
    case KeyDecoder::State::StringStart: return FeedStringStart(d, byte, out);
    case KeyDecoder::State::String: return FeedString(d, byte, out);
    case KeyDecoder::State::Mouse: return FeedMouse(d, byte, out);
  }
  return 0;
}

// The bytes of a mark, which the states below never see: a break is
// Ctrl-Break and leaves the state as it was, a doubled 0xFF one 0xFF.
int FeedMark(KeyDecoder& d, std::uint8_t byte, KeyEntry* out) {
  using Mark = KeyDecoder::Mark;
  const Mark was = d.mark;
  d.mark = Mark::None;
  if (was == Mark::None) {
    d.mark = Mark::Ff;
    return 0;
  }
  if (was == Mark::Ff && byte == 0) {
    d.mark = Mark::FfNul;
    return 0;
  }
  if (was == Mark::FfNul && byte == 0) {
    out[0] = kBreakEntry;
    return 1;
  }
  return FeedState(d, byte, out);  // 0xFF itself, or the byte an error was marked on
}

}  // namespace

int KeyDecoder::Feed(std::uint8_t byte, KeyEntry* out) {
  if (byte == kMarkByte || mark != Mark::None) return FeedMark(*this, byte, out);
  // Most bytes are printable keys, typed or pasted: taken at once, before
  // the jump on the state, which predicts badly.
  if (state == State::Ground && IsPrintable(byte)) return Character(byte, out);
  return FeedState(*this, byte, out);
}

int KeyDecoder::EndOfRead([[maybe_unused]] KeyEntry* out) {
  if (state == State::Esc && !alt) split = true;  // what comes next was typed after the Esc
  return 0;
}

bool KeyDecoder::EscPending() const {
  // Esc and a string's introducer at a read's end ("Esc ]" of Alt-], or of
  // a terminal's reply cut there) wait as a lone Esc does.
  if (state == State::Esc || state == State::StringStart) return true;
  return (state == State::Csi || state == State::Ss3) && param_count == 0 && !foreign;
}

int KeyDecoder::Tick(int elapsed_ms, KeyEntry* out) {
  if (!EscPending()) return 0;
  esc_ms += std::clamp(elapsed_ms, 0, kEscTimeoutMs);
  if (esc_ms < kEscTimeoutMs) return 0;
  const State was = state;
  if (was == State::StringStart) return IntroducerAsKey(*this, out);
  state = State::Ground;
  if (was == State::Esc) return alt ? Extended(kScanAltEsc, out) : Character(kEsc, out);
  // "Esc [" or "Esc O" and nothing more: Alt with that key, or Esc and the key.
  const std::uint8_t key = was == State::Csi ? '[' : 'O';
  if (!split) return ModifiedKey(key, {.alt = true}, out);
  const int n = Character(kEsc, out);
  return n + Character(key, out + n);
}

}  // namespace zel
