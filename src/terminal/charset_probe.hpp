// The character set probe: whether the terminal takes UTF-8, the bytes
// that ask it and the reading of its answers. The Linux terminal writes the
// questions and waits for the answers.
#pragma once

#include <cstddef>
#include <string_view>

namespace zel {

// Whether the terminal takes UTF-8, found as terminal programs do: one
// two-byte glyph written on a cell the first frame covers, then the cursor
// position asked for (DSR 6). A UTF-8 terminal shows one glyph, and the
// cursor stands on column 2; a single-byte one shows two (Latin-1's "Ã©",
// code page 437's "├⌐"), and it stands on column 3. The glyph's second byte
// is no C1 control in any single-byte set (0xA9), so that no terminal takes
// it as a line feed or a string's start. The cell is on row 25, so that the
// answer, "CSI 25 ; col R", is never a key (F3 is "CSI 1 ; mods R"): one that
// comes after the time limit is dropped as the terminal's replies are.

// The cursor saved (DECSC), the glyph at row 25, column 1, and the question.
inline constexpr std::string_view kProbe =
    "\x1b"
    "7\x1b[25H\xc3\xa9\x1b[6n";
// UTF-8 selected, and the question again.
inline constexpr std::string_view kProbeAfterSwitch = "\x1b%G\x1b[25H\xc3\xa9\x1b[6n";
// On a terminal that stays single-byte: the probe's two cells blank, the
// cursor and pen back as saved (DECRC), and the single-byte set again.
inline constexpr std::string_view kProbeUndone =
    "\x1b[25H  \x1b"
    "8\x1b%@";
// How long a terminal has to answer: a round trip over a slow link, and
// still short for one that never answers.
inline constexpr int kProbeTimeoutMs = 400;

// The column of a cursor position report on a row past the first at the
// start of `bytes`, with its length; 0 when there is none there.
struct Report {
  int column = 0;
  std::size_t length = 0;
};

Report ReadReport(std::string_view bytes);

// Takes the first report out of the `length` bytes read into `read`, keys
// around it kept in order; its column, 0 if none came yet.
int TakeReport(char* read, std::size_t& length);

}  // namespace zel
