// The key decoder on any bytes, in any split across reads, with pauses:
// every call gives at most two entries, each a key a PC keyboard has, no
// typed glyph turns into a control code, the state stays bounded, and a
// split with pauses shorter than the Esc wait decodes as the whole does.
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

#include "console/key_decoder.hpp"
#include "scripted_terminal.hpp"

namespace zel::fuzz {
namespace {

// Every scan code an extended entry may carry: Ctrl-@, Shift-Tab, F1-F10,
// the cursor block and F11, F12.
bool KnownScan(std::uint8_t scan) {
  switch (scan) {
    case 3: case 15: case 71: case 72: case 73: case 75: case 77: case 79:
    case 80: case 81: case 82: case 83: case 133: case 134:
      return true;
    default:
      return scan >= 59 && scan <= 68;
  }
}

void RequireBounded(const KeyDecoder& d) {
  Require(d.state <= KeyDecoder::State::Utf8, "state out of range");
  Require(d.param_count >= 0 && d.param_count <= 2, "parameter count out of range");
  for (const int p : d.params) Require(p >= 0 && p <= 9999, "parameter out of range");
  Require(d.utf8_left >= 0 && d.utf8_left <= 3, "UTF-8 length out of range");
  Require(d.code_point <= 0x10FFFF, "code point out of range");
  Require(!d.EscPending() || (d.MsUntilEsc() > 0 && d.MsUntilEsc() <= kEscTimeoutMs), "Esc wait out of range");
}

// What Feed(byte) may give: entries for the keys of a PC keyboard, where a
// character below 127 comes only from its own byte (or Esc, or Backspace
// from DEL, or Enter from the keypad's "ESC O M"), one of 127 and above only
// from the last byte of a UTF-8 character, and Ctrl-Break only from Ctrl-C.
void RequireValid(std::uint8_t byte, const KeyEntry* out, int n) {
  Require(n >= 0 && n <= KeyDecoder::kMaxEntries, "more than two entries from one byte");
  for (int k = 0; k < n; ++k) {
    const KeyEntry e = out[k];
    if (e == kBreakEntry) {
      Require(byte == 3, "Ctrl-Break from a byte other than Ctrl-C");
    } else if (e.character == 0) {
      Require(KnownScan(e.scan), "extended key with an unknown scan code");
    } else {
      Require(e.scan == 0, "character with a scan code");
      if (e.character >= 127) {
        Require(byte >= 0x80 && byte <= 0xBF, "code page 437 character from a byte that ends no UTF-8");
      } else {
        Require(e.character == byte || e.character == 27 || (e.character == 8 && byte == 0x7F) ||
                    (e.character == 13 && byte == 'M'),
                "control code or character from another byte");
      }
    }
  }
}

std::vector<KeyEntry> Feed(KeyDecoder& d, const std::vector<std::uint8_t>& bytes, std::vector<KeyEntry> keys = {}) {
  for (const std::uint8_t byte : bytes) {
    KeyEntry out[KeyDecoder::kMaxEntries];
    const int n = d.Feed(byte, out);
    RequireValid(byte, out, n);
    RequireBounded(d);
    keys.insert(keys.end(), out, out + n);
  }
  return keys;
}

void Flush(KeyDecoder& d, std::vector<KeyEntry>& keys) {
  KeyEntry out[KeyDecoder::kMaxEntries];
  const int n = d.Tick(kEscTimeoutMs, out);
  Require(n == 0 || (n == 1 && out[0] == KeyEntry{27, 0}), "a completed wait gives anything but Esc");
  keys.insert(keys.end(), out, out + n);
  Require(!d.EscPending(), "Esc still pending after its wait");
}

}  // namespace
}  // namespace zel::fuzz

// The input: runs of up to 32 bytes, each followed by a pause of 0 to 1000 ms.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zel;
  using namespace zel::fuzz;
  FuzzedDataProvider input(data, size);
  std::vector<std::vector<std::uint8_t>> runs;
  std::vector<int> pauses;
  std::vector<std::uint8_t> all;
  while (input.remaining_bytes() > 0) {
    runs.push_back(input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 32)));
    pauses.push_back(input.ConsumeIntegralInRange<int>(0, 1000));
    all.insert(all.end(), runs.back().begin(), runs.back().end());
  }

  // All at once.
  KeyDecoder whole;
  std::vector<KeyEntry> expected = Feed(whole, all);
  Flush(whole, expected);

  // Split, with pauses cut shorter than the Esc wait: the same keys.
  KeyDecoder split;
  std::vector<KeyEntry> keys;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    keys = Feed(split, runs[r], std::move(keys));
    KeyEntry out[KeyDecoder::kMaxEntries];
    const int wait = split.EscPending() ? pauses[r] % split.MsUntilEsc() : pauses[r];
    Require(split.Tick(wait, out) == 0, "a pause shorter than the Esc wait gave a key");
    RequireBounded(split);
  }
  Flush(split, keys);
  Require(keys == expected, "a split decodes differently from the whole");

  // Split, with the pauses as they come: a long one turns a pending Esc into Esc.
  KeyDecoder paused;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    Feed(paused, runs[r]);
    const bool pending = paused.EscPending();
    const bool runs_out = pending && pauses[r] >= paused.MsUntilEsc();
    KeyEntry out[KeyDecoder::kMaxEntries];
    const int n = paused.Tick(pauses[r], out);
    Require(n == (runs_out ? 1 : 0) && (n == 0 || out[0] == KeyEntry{27, 0}), "a pause gave the wrong keys");
    Require(paused.EscPending() == (pending && !runs_out), "a pause left the wrong state");
    RequireBounded(paused);
  }
  return 0;
}
