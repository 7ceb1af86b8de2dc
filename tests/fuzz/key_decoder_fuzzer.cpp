// The key decoder on any bytes, in any split across reads, with pauses:
// every call gives at most kMaxEntries entries, each a key a PC keyboard
// has; no typed glyph turns into a control code; Ctrl-C always gives
// Ctrl-Break; the state stays bounded; a read boundary changes the keys
// only right after an Esc or the byte after it (where it tells a key typed
// on its own from one sent with Esc for Alt); and pauses shorter than the
// Esc wait change nothing, while a longer one turns a pending Esc into its key.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "console/key_decoder.hpp"
#include "console/keys.hpp"
#include "scripted_terminal.hpp"

namespace zel::fuzz {
namespace {

// Every scan code an extended entry may carry: those of the keyboard's
// BIOS for Ctrl-@, Shift-Tab, Alt with the main block (but Alt-]), the function keys
// alone and with Shift, Ctrl and Alt, and the cursor block alone and with
// Ctrl and Alt.
bool KnownScan(std::uint8_t scan) {
  using namespace key;
  struct Range {
    int first, last;
  };
  constexpr Range kKnown[] = {
      {kScanAltEsc, kScanAltEsc},
      {kScanCtrlAt, kScanCtrlAt},
      {kScanAltBackspace, kScanAltEnter},  // Shift-Tab and the row Q-P among them
      {kScanAltA, kScanAltBackquote},
      {kScanAltBackslash, kScanAltSlash},
      {kScanF1, kScanF1 + kFunctionKeys - 1},
      {kScanHome, kScanPgUp},
      {kScanLeft, kScanLeft},
      {kScanRight, kScanRight},
      {kScanEnd, kScanAltF1 + kFunctionKeys - 1},  // End to Del, then F1-F10 with Shift, Ctrl, Alt
      {kScanCtrlLeft, kScanCtrlUp},                // Alt with 1-0, - and = among them, and F11 and F12 in every form
      {kScanCtrlDown, kScanCtrlTab},
      {kScanAltHome, kScanAltPgUp},
      {kScanAltLeft, kScanAltLeft},
      {kScanAltRight, kScanAltRight},
      {kScanAltEnd, kScanAltDel},
      {kScanAltTab, kScanAltTab},
      {kScanAltRightBracket, kScanAltRightBracket},  // a code of its own, not the PC's 27 (Esc)
  };
  for (const Range r : kKnown) {
    if (scan >= r.first && scan <= r.last) return true;
  }
  return false;
}

void RequireBounded(const KeyDecoder& d) {
  Require(d.state <= KeyDecoder::State::Mouse, "state out of range");
  Require(d.mark <= KeyDecoder::Mark::FfNul, "mark out of range");
  Require(d.param_count >= 0 && d.param_count <= KeyDecoder::kMaxParams + 1, "parameter count out of range");
  for (int i = 0; i < KeyDecoder::kMaxParams; ++i) {
    Require(d.params[i] >= 0 && d.params[i] <= KeyDecoder::kMaxParam, "parameter out of range");
    Require(d.subparams[i] >= 0 && d.subparams[i] <= KeyDecoder::kMaxParam, "sub-parameter out of range");
  }
  Require(d.sub_level >= 0 && d.sub_level <= 2, "sub-parameter level out of range");
  Require(d.utf8_left >= 0 && d.utf8_left <= 3, "UTF-8 length out of range");
  Require(d.code_point <= 0x10FFFF, "code point out of range");
  Require(d.mouse_left >= 0 && d.mouse_left <= 3, "mouse report length out of range");
  Require(!d.EscPending() || (d.MsUntilEsc() > 0 && d.MsUntilEsc() <= kEscTimeoutMs), "Esc wait out of range");
}

bool IsIntroducer(std::uint8_t c) { return c == ']' || c == 'P' || c == 'X' || c == '_' || c == '^'; }
// The final bytes of the extended keyboard protocols, which name any key.
bool NamesAnyKey(std::uint8_t byte) { return byte == 'u' || byte == '~'; }
bool Keypad(std::uint8_t c, std::uint8_t byte) {
  return ((byte >= 'j' && byte <= 'y') || byte == 'X') && ((c >= '*' && c <= '9') || c == '=');
}

void RequireKnown(const KeyEntry* out, int n) {
  Require(n >= 0 && n <= KeyDecoder::kMaxEntries, "more entries than one call may give");
  for (int k = 0; k < n; ++k) {
    if (out[k].character == 0 && out[k].scan != 0)
      Require(KnownScan(out[k].scan), "extended key with an unknown scan code");
    if (out[k].character != 0) Require(out[k].scan == 0, "character with a scan code");
  }
}

// What Feed(byte) may give: a character below 127 comes from its own byte,
// or is Esc (known alone only at the next byte), Backspace from DEL, Enter
// (or Ctrl-Enter) from the keypad's "Esc O M", a keypad key from its final byte, a string's
// introducer that no string followed, or any key from the final byte of an
// extended protocol; a character of 127 and above only from the last byte
// of a UTF-8 character or such a final byte; Ctrl-Break from Ctrl-C, such
// a final byte or the last byte of a break's mark (0xFF 0 0); and Ctrl-C
// always gives Ctrl-Break.
void RequireValid(std::uint8_t byte, bool ends_break_mark, const KeyEntry* out, int n) {
  RequireKnown(out, n);
  bool broke = false;
  for (int k = 0; k < n; ++k) {
    const KeyEntry e = out[k];
    if (e == kBreakEntry) {
      broke = true;
      Require(byte == key::kCtrlC || NamesAnyKey(byte) || ends_break_mark, "Ctrl-Break from a byte other than Ctrl-C");
    } else if (e.character >= 127) {
      Require((byte >= 0x80 && byte <= 0xBF) || NamesAnyKey(byte),
              "code page 437 character from a byte that ends no UTF-8");
    } else if (e.character != 0) {
      const std::uint8_t c = e.character;
      Require(c == byte || c == key::kEsc || (c == key::kBackspace && byte == 0x7F) ||
                  ((c == key::kEnter || c == key::kCtrlEnter) && byte == 'M') || Keypad(c, byte) ||
                  (IsIntroducer(c) && byte < 0x20) || NamesAnyKey(byte),
              "control code or character from another byte");
    }
  }
  if (byte == key::kCtrlC) Require(broke, "Ctrl-C lost");
}

// What the end of a read or a finished wait may give: the key that waited
// (Esc, Alt-Esc, Alt with "[", "O" or a string's introducer), or Esc and it.
void RequireWaited(const KeyEntry* out, int n) {
  RequireKnown(out, n);
  Require(n <= 2, "more than two entries from a wait or a read's end");
  for (int k = 0; k < n; ++k) {
    const KeyEntry e = out[k];
    const bool ok = e.character == 0 ? e.scan != 0
                                     : e.character == key::kEsc || e.character == '[' || e.character == 'O' ||
                                           IsIntroducer(e.character);
    Require(ok, "a wait or a read's end gave a key that did not wait");
  }
}

struct Decoding {
  KeyDecoder d;
  std::vector<KeyEntry> keys;
  // The last two bytes fed, but for those of a break's or an error's mark
  // (0xFF 0 0, 0xFF 0, 0xFF of 0xFF 0xFF), which are no keys' bytes.
  std::uint8_t last = 0, before_last = 0;

  void Feed(const std::vector<std::uint8_t>& bytes) {
    for (const std::uint8_t byte : bytes) {
      using Mark = KeyDecoder::Mark;
      const bool in_mark = (d.mark == Mark::None && byte == 0xFF) || (d.mark != Mark::None && byte == 0);
      KeyEntry out[KeyDecoder::kMaxEntries];
      const int n = d.Feed(byte, out);
      RequireValid(byte, in_mark && d.mark == Mark::None, out, n);
      RequireBounded(d);
      keys.insert(keys.end(), out, out + n);
      if (in_mark) continue;
      before_last = last;
      last = byte;
    }
  }
  // Right after an Esc or the byte after it: where a read's end may tell.
  bool EndMatters() const { return last == key::kEsc || before_last == key::kEsc; }
  void EndOfRead() {
    KeyEntry out[KeyDecoder::kMaxEntries];
    const int n = d.EndOfRead(out);
    RequireWaited(out, n);
    Require(n == 0 || EndMatters(), "a read's end gave keys where it cannot tell anything");
    RequireBounded(d);
    keys.insert(keys.end(), out, out + n);
  }
  int Tick(int ms) {
    KeyEntry out[KeyDecoder::kMaxEntries];
    const int n = d.Tick(ms, out);
    RequireWaited(out, n);
    RequireBounded(d);
    keys.insert(keys.end(), out, out + n);
    return n;
  }
  // The read ends and the wait runs out: nothing is left pending.
  void Flush() {
    EndOfRead();
    Tick(kEscTimeoutMs);
    Require(!d.EscPending(), "Esc still pending after its wait");
  }
};

}  // namespace
}  // namespace zel::fuzz

// The input: runs of up to 32 bytes, each a read followed by a pause of 0
// to 1000 ms.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zel;
  using namespace zel::fuzz;
  FuzzedDataProvider input(data, size);
  std::vector<std::vector<std::uint8_t>> runs;
  std::vector<int> pauses;
  while (input.remaining_bytes() > 0) {
    runs.push_back(input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 32)));
    pauses.push_back(input.ConsumeIntegralInRange<int>(0, 1000));
  }

  // Split, with pauses cut shorter than the Esc wait.
  Decoding split;
  std::vector<bool> told;  // where the split's read ends fell right after an Esc or the byte after it
  for (std::size_t r = 0; r < runs.size(); ++r) {
    split.Feed(runs[r]);
    told.push_back(split.EndMatters());
    split.EndOfRead();
    const int wait = split.d.EscPending() ? pauses[r] % split.d.MsUntilEsc() : pauses[r];
    Require(split.Tick(wait) == 0, "a pause shorter than the Esc wait gave a key");
  }
  split.Flush();

  // All at once, but for the read ends that may tell: the same keys.
  Decoding whole;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    whole.Feed(runs[r]);
    if (told[r]) whole.EndOfRead();
  }
  whole.Flush();
  Require(split.keys == whole.keys, "a read boundary changed the keys away from an Esc");

  // Split, with the pauses as they come: a long one turns what waits after
  // an Esc into its key.
  Decoding paused;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    paused.Feed(runs[r]);
    paused.EndOfRead();
    const bool pending = paused.d.EscPending();
    const bool runs_out = pending && pauses[r] >= paused.d.MsUntilEsc();
    const int n = paused.Tick(pauses[r]);
    Require((n > 0) == runs_out, "a pause gave the wrong keys");
    Require(paused.d.EscPending() == (pending && !runs_out), "a pause left the wrong state");
  }
  return 0;
}
