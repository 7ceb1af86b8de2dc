// The character set probe: whether the terminal takes UTF-8, the bytes that
// ask it, the reading of its answers and what each answer leads to. The
// Linux terminal writes the questions and waits for the answers; nothing
// here does input or output, so that a test or a fuzzer can play a terminal.
//
// Found as terminal programs do: one two-byte glyph written on a cell the
// first frame covers, then the cursor position asked for (DSR 6). A UTF-8
// terminal shows one glyph, and the cursor stands on column 2; a
// single-byte one shows two (Latin-1's "Ã©", code page 437's "├⌐"), and it
// stands on column 3. The glyph's second byte is no C1 control in any
// single-byte set (0xA9), so that no terminal takes it as a line feed or a
// string's start. A single-byte terminal is then asked to switch (ESC % G)
// and asked again; only column 2 counts as switched.
//
// Terminals differ at every step, and each question allows for them:
// - mlterm in a single-byte encoding ignores ESC % G and ESC % @ and eats
//   the byte after them: each is followed by a NUL, which it may eat;
// - konsole applies ESC % G only to what it reads after it, so the switch
//   goes out on its own and is answered (a cursor position) before the
//   glyph is written again;
// - urxvt drops "ESC %" and prints the byte after it: the switch and the
//   give-back are written on the probe's row, whose cells are blanked up to
//   the furthest column any answer reported;
// - a terminal left in origin mode, with a scroll region or sending 8-bit
//   controls (S7C1T's opposite) would answer from elsewhere or in 8 bits:
//   those modes are turned off first, and any cursor position report counts,
//   whatever its row, in 7 or 8 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zel {

using namespace std::string_view_literals;

// The cursor saved (DECSC); no scroll region, origin mode off; 7-bit
// controls (S7C1T, written on the probe's cell, where a terminal that does
// not know it prints its "F"); the glyph at row 25, column 1, and the
// question.
inline constexpr std::string_view kProbeAsk =
    "\x1b"
    "7\x1b[r\x1b[?6l\x1b[25H\x1b F\x1b[25H\xc3\xa9\x1b[6n"sv;
// UTF-8 selected on its own, with the byte a terminal may eat after it,
// and where the cursor is: the answer comes once the terminal has read the
// switch, so that the glyph after it is read in the new set.
inline constexpr std::string_view kProbeSwitch = "\x1b[25H\x1b%G\0\x1b[6n"sv;
// The glyph again, and the question.
inline constexpr std::string_view kProbeAskAgain = "\x1b[25H\xc3\xa9\x1b[6n"sv;
// The terminal's own single-byte set selected again, with the byte a
// terminal may eat after it.
inline constexpr std::string_view kSingleByteSet = "\x1b%@\0"sv;
// How long a terminal has to answer a question at the start: a round trip
// over a slow link, and still short for one that never answers. An answer
// that comes later is still taken as the probe's, for kLateAnswerMs.
inline constexpr int kProbeTimeoutMs = 400;
inline constexpr int kLateAnswerMs = 10000;
// While an answer is awaited, bytes that may begin one (ESC, ESC [ 2 5 ;)
// wait this long for the rest before they count as keys.
inline constexpr int kAnswerRestMs = 1200;

// The first cursor position report ("CSI row ; column R", CSI as ESC [ or
// as the 8-bit 0x9B that is no part of a UTF-8 character; any row) or
// status report ("CSI 0 n", the answer to kStatusQuestion) in what a
// terminal sent.
struct ReportScan {
  int column = 0;          // the report's column; 0 when none is there whole
  bool status = false;     // a status report is there whole
  std::size_t start = 0;   // where it begins; with `cut`, where the bytes
                           // end inside what may be the start of one
  std::size_t length = 0;  // its length
  bool cut = false;
};
// Without `positions`, only status reports count (a position report may
// then be a key: Shift-F3 is "CSI 1 ; 2 R").
ReportScan FindReport(std::string_view bytes, bool positions = true);

// Asked after a frame on a slow link: the answer says the frame has come.
inline constexpr std::string_view kStatusQuestion = "\x1b[5n";

enum class ProbeStage : std::uint8_t { Asked, Switching, AskedAgain, Done };

// The probe's state: which question is out, and what the answers showed.
struct CharsetProbe {
  ProbeStage stage = ProbeStage::Asked;
  int reach = 3;          // the furthest column an answer reported (the glyph's two cells at least)
  bool in_utf8 = false;   // the terminal showed UTF-8 from the start
  bool switched = false;  // ESC % G went to a single-byte terminal: ESC % @ gives it back
  bool refused = false;   // it stays single-byte
  bool late = false;      // the wait at the start ran out: the answer comes while zel runs
};

// The most bytes any of the probe's steps writes.
inline constexpr std::size_t kProbeStepCapacity = 128;

// The answer `column` to the question that is out: the probe's next step,
// written into `out` (kProbeStepCapacity bytes): the next question or, once
// the probe is done, its cells blanked and the saved cursor back (DECRC),
// on a refusal after the terminal's own set. Late (`probe.late`), the first
// frame is out: the glyph goes out again with the cursor kept where the
// frame left it, and the caller has the probe's row drawn again.
std::string_view ProbeAnswer(CharsetProbe& probe, int column, char* out);

// The probe undone where it stands, into `out`: the terminal's own set if
// it was switched, the cells blanked, the cursor back. For a signal that
// ends the program during the wait, and for a wait that ran out (the probe
// then goes on late: `probe.late` is set, nothing given back yet).
std::string_view ProbeUndo(CharsetProbe& probe, char* out);
std::string_view ProbeStopWaiting(CharsetProbe& probe, char* out);

// Why zel refuses a terminal that stays single-byte.
inline constexpr const char* kSingleByteRefusal =
    "zel: the terminal shows a single-byte character set, not UTF-8, and does not\n"
    "  switch; set its character encoding to UTF-8 (in its settings or profile), or\n"
    "  run zel in a UTF-8 locale (such as LANG=C.UTF-8), in GNU screen with -U, in\n"
    "  xterm with -u8, and not under luit";

}  // namespace zel
