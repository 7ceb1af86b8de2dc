#include "console/key_decoder.hpp"

#include "console/cp437.hpp"

namespace zel {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr int kMaxParam = 9999;

constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77,
                       kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83,
                       kF1 = 59, kF11 = 133, kF12 = 134, kShiftTab = 15;

// Scan code of a CSI or SS3 sequence ending in a letter, 0 if none.
std::uint8_t LetterKey(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    case 'Q': return kF1 + 1;
    case 'R': return kF1 + 2;
    case 'S': return kF1 + 3;
    default: return 0;
  }
}

// Scan code of "CSI n ~", 0 if none.
std::uint8_t TildeKey(int n) {
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4: case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 11: case 12: case 13: case 14: case 15: return static_cast<std::uint8_t>(kF1 + n - 11);
    case 17: case 18: case 19: case 20: case 21: return static_cast<std::uint8_t>(kF1 + 5 + n - 17);
    case 23: return kF11;
    case 24: return kF12;
    default: return 0;
  }
}

int Extended(std::uint8_t scan, KeyEntry* out) {
  if (scan == 0) return 0;
  out[0] = {0, scan};
  return 1;
}

}  // namespace

int KeyDecoder::Feed(std::uint8_t byte, KeyEntry* out) {
  switch (state) {
    case State::Esc:
      if (byte == '[' || byte == 'O') {
        state = byte == '[' ? State::Csi : State::Ss3;
        params[0] = params[1] = 0;
        param_count = 0;
        foreign = false;
        return 0;
      }
      // Esc followed by anything else: the Esc was a key of its own.
      out[0] = {27, 0};
      state = State::Ground;
      return 1 + Feed(byte, out + 1);

    case State::Csi:
    case State::Ss3:
      if (byte >= '0' && byte <= '9') {
        if (param_count == 0) param_count = 1;
        int& p = params[param_count - 1];
        p = p * 10 + (byte - '0');
        if (p > kMaxParam) p = kMaxParam;
        return 0;
      }
      if (byte == ';') {
        param_count = 2;
        return 0;
      }
      if (state == State::Csi && byte == '[' && param_count == 0 && !foreign) {
        state = State::CsiBracket;  // Linux console F1-F5: ESC [ [ A..E
        return 0;
      }
      if ((byte >= 0x3C && byte <= 0x3F) || (byte >= 0x20 && byte <= 0x2F)) {
        foreign = true;
        return 0;
      }
      if (byte >= 0x40 && byte <= 0x7E) {
        const bool csi = state == State::Csi;
        state = State::Ground;
        if (foreign) return 0;
        if (csi && byte == '~') return Extended(TildeKey(params[0]), out);
        if (csi && byte == 'Z') return Extended(kShiftTab, out);
        if (!csi && byte == 'M') {  // keypad Enter
          out[0] = {13, 0};
          return 1;
        }
        return Extended(LetterKey(byte), out);
      }
      // A control or non-ASCII byte breaks the sequence: drop it, then take the byte afresh.
      state = State::Ground;
      return Feed(byte, out);

    case State::CsiBracket:
      state = State::Ground;
      if (byte >= 'A' && byte <= 'E') return Extended(static_cast<std::uint8_t>(kF1 + byte - 'A'), out);
      if (byte >= 0x20 && byte <= 0x7E) return 0;
      return Feed(byte, out);

    case State::Utf8:
      if (byte >= utf8_low && byte <= utf8_high) {
        code_point = (code_point << 6) | (byte & 0x3F);
        utf8_low = 0x80;
        utf8_high = 0xBF;
        if (--utf8_left > 0) return 0;
        state = State::Ground;
        const int code = Cp437FromUnicode(code_point);
        if (code < 0) return 0;
        out[0] = {static_cast<std::uint8_t>(code), 0};
        return 1;
      }
      state = State::Ground;
      return Feed(byte, out);

    case State::Ground:
      break;
  }

  if (byte == kEsc) {
    state = State::Esc;
    esc_ms = 0;
    return 0;
  }
  if (byte == 3) {
    out[0] = kBreakEntry;
    return 1;
  }
  if (byte == 0) {  // Ctrl-@ arrives on a PC as an extended key
    out[0] = {0, 3};
    return 1;
  }
  if (byte == 0x7F) {
    out[0] = {8, 0};
    return 1;
  }
  if (byte < 0x80) {
    out[0] = {byte, 0};
    return 1;
  }
  // UTF-8 lead bytes; the ranges of the first continuation byte exclude
  // overlong forms, surrogates and code points past U+10FFFF.
  utf8_low = 0x80;
  utf8_high = 0xBF;
  if (byte >= 0xC2 && byte <= 0xDF) {
    utf8_left = 1;
    code_point = byte & 0x1F;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    utf8_left = 2;
    code_point = byte & 0x0F;
    if (byte == 0xE0) utf8_low = 0xA0;
    if (byte == 0xED) utf8_high = 0x9F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    utf8_left = 3;
    code_point = byte & 0x07;
    if (byte == 0xF0) utf8_low = 0x90;
    if (byte == 0xF4) utf8_high = 0x8F;
  } else {
    return 0;  // stray continuation or invalid byte
  }
  state = State::Utf8;
  return 0;
}

int KeyDecoder::Tick(int elapsed_ms, KeyEntry* out) {
  if (state != State::Esc) return 0;
  esc_ms += elapsed_ms;
  if (esc_ms < kEscTimeoutMs) return 0;
  state = State::Ground;
  out[0] = {27, 0};
  return 1;
}

}  // namespace zel
