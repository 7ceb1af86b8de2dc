/*
 * Checks the console's visible behavior against a simulated terminal: text placement, attributes,
 * windows, keys, breaks, failures and the moments at which frames are sent. A test that needs
 * input scripts it beforehand with Type, Pause and Signal, because nothing more can arrive once
 * the body has control. A body that may block or exit usually runs inside RunProgram, which turns
 * its ending into a value: kWaiting when the scripted input ran out, ExitedWith(status) for a
 * program exit, ExitedWith(-1) when the body simply returned. Results are then read from the
 * console's cells, cursor and flags, or from the terminal's output and write count. Time is the
 * terminal's own clock, moved by the script, so waits can be compared exactly.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "console/console_internal.hpp"
#include "console/keys.hpp"
#include "support/console_fixture.hpp"

namespace zel::test {
namespace {

// A glyph expected at a screen position. Coordinates count from 1 and ignore the window, so the
// check subtracts 1 from both to index cells.
struct Mark {
  int x, y;
  char glyph;
};

// The start position is relative to the window, while the cursor and the marks are in screen
// coordinates. With window {11, 5, 20, 8}, a start of 10, 1 is screen column 20, row 5.
struct WriteCase {
  const char* name;
  Window window;
  int x, y;  // window-relative start
  std::string text;
  int cursor_x, cursor_y;  // screen coordinates afterwards
  std::vector<Mark> marks;
};

// n must not be negative: the cast would turn it into a huge length.
std::string Repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// In the case "a window wraps at its own edges", 'a' lands on screen 20,5, the window's last
// column, and the cursor wraps at once to 11,6. 'b' goes there and leaves the cursor at 12,6,
// while the 'W' at 21,5 shows that nothing spilled past the window.
TEST(WriteText, FollowsTheWritingRules) {
  // clang-format off
  const WriteCase cases[] = {
      {"wraps at once past the right edge", {1, 1, 80, 25}, 79, 1, "abc", 2, 2,
       {{79, 1, 'a'}, {80, 1, 'b'}, {1, 2, 'c'}}},
      {"80 bytes from column 1 end on the next row", {1, 1, 80, 25}, 1, 1, Repeat('x', 80), 1, 2,
       {{1, 1, 'x'}, {80, 1, 'x'}, {1, 2, 'T'}}},
      {"a line end after 80 bytes leaves a blank row", {1, 1, 80, 25}, 1, 1, Repeat('x', 80) + "\r\n", 1, 3,
       {{1, 2, 'T'}, {80, 2, 'T'}, {1, 3, 'T'}}},
      {"a line end on the last row scrolls", {1, 1, 80, 25}, 1, 25, "A\r\n", 1, 25,
       {{1, 24, 'A'}, {1, 25, ' '}, {1, 1, 'T'}}},
      {"the wrap on the last row scrolls", {1, 1, 80, 25}, 80, 25, "AB", 2, 25,
       {{80, 24, 'A'}, {1, 25, 'B'}}},
      {"a window wraps at its own edges", {11, 5, 20, 8}, 10, 1, "ab", 12, 6,
       {{20, 5, 'a'}, {11, 6, 'b'}, {21, 5, 'W'}}},
      {"a window scrolls alone", {11, 5, 20, 8}, 1, 4, "z\r\n", 11, 8,
       {{11, 7, 'z'}, {11, 8, ' '}, {11, 5, 'T'}, {10, 8, 'W'}, {11, 9, 'W'}, {11, 4, 'W'}}},
      {"bell draws nothing and stays", {1, 1, 80, 25}, 5, 3, "\a", 5, 3, {{5, 3, 'T'}}},
      {"backspace steps left", {1, 1, 80, 25}, 5, 3, "\b", 4, 3, {{4, 3, 'T'}}},
      {"backspace stops at the left edge", {11, 5, 20, 8}, 1, 2, "\b\bq", 12, 6, {{11, 6, 'q'}}},
      {"carriage return goes to the window's left edge", {11, 5, 20, 8}, 6, 2, "\r", 11, 6, {}},
      {"line feed keeps the column", {1, 1, 80, 25}, 6, 2, "\n", 6, 3, {}},
  };
  // clang-format on
  for (const WriteCase& wc : cases) {
    SCOPED_TRACE(wc.name);
    // A new fixture for each case keeps the window, cursor, cells and bell of one case from
    // reaching the next.
    ConsoleFixture fixture;
    // Fill the screen so that scrolls and stray writes show.
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) fixture.console().cells[y][x] = {'W', 0x07};
    }
    // The window has to be set before MoveCursor, which counts from the window's corner.
    SetWindow(fixture.console(), wc.window.x1, wc.window.y1, wc.window.x2, wc.window.y2);
    for (int y = wc.window.y1; y <= wc.window.y2; ++y) {
      // 'T' inside the window and 'W' outside tell a scrolled or untouched window cell from one
      // beyond its edges. Storing into the cells directly leaves the cursor and attribute alone
      // and cannot scroll, as writing 80 by 25 characters would.
      for (int x = wc.window.x1; x <= wc.window.x2; ++x) fixture.console().cells[y - 1][x - 1] = {'T', 0x07};
    }
    SetTextColor(fixture.console(), 14);
    SetBackground(fixture.console(), 1);
    MoveCursor(fixture.console(), wc.x, wc.y);
    WriteText(fixture.console(), wc.text);
    EXPECT_EQ(fixture.console().cursor_x, wc.cursor_x);
    EXPECT_EQ(fixture.console().cursor_y, wc.cursor_y);
    for (const Mark& m : wc.marks) {
      EXPECT_EQ(fixture.console().cells[m.y - 1][m.x - 1].glyph, m.glyph) << "at " << m.x << "," << m.y;
    }
    // The bell flag must be set in the one case whose text is a bell, and stay clear in the
    // others.
    EXPECT_EQ(fixture.console().bell, wc.text == "\a");
  }
}

// The window starts at screen row 4, so its row 22 is screen row 25 and EndLine has to scroll.
// Color 30 is 16 + 14: the 16 becomes the blink bit 0x80 and 14 the low digit 0xE. With background
// 2 as 0x20 that makes 0xAE, which the new row must carry instead of the 0x08 set earlier.
TEST(WriteText, ScrolledInRowIsBlankInTheCurrentAttribute) {
  ConsoleFixture fixture;
  SetWindow(fixture.console(), 1, 4, 80, 25);
  SetTextColor(fixture.console(), 8);
  SetBackground(fixture.console(), 0);
  MoveCursor(fixture.console(), 1, 22);
  SetTextColor(fixture.console(), 30);  // yellow, blinking
  SetBackground(fixture.console(), 2);
  EndLine(fixture.console());
  for (int x = 0; x < kScreenWidth; ++x) EXPECT_EQ(fixture.console().cells[24][x], (Cell{' ', 0xAE}));
}

// SetTextColor replaces the low four bits and the blink bit but keeps the background: 20 is 16 +
// 4, so 0x17 becomes 0x94, and color 2 on 0x94 clears the blink and gives 0x12. SetBackground
// replaces only the three background bits: 12 is cut to 4, so 0x94 becomes 0xC4 with its blink and
// text color kept.
TEST(Attributes, ColorOperationsKeepWhatTheyDoNotSet) {
  struct Case {
    TextAttribute before;
    bool background;
    int color;
    TextAttribute after;
  } cases[] = {
      {0x17, false, 4, 0x14}, {0x17, false, 20, 0x94}, {0x94, false, 2, 0x12}, {0x17, false, 15, 0x1F},
      {0x94, true, 12, 0xC4}, {0x07, true, 7, 0x77},   {0x8F, true, 0, 0x8F},
  };
  for (const Case& c : cases) {
    ConsoleFixture fixture;
    fixture.console().attribute = c.before;
    if (c.background) {
      SetBackground(fixture.console(), c.color);
    } else {
      SetTextColor(fixture.console(), c.color);
    }
    EXPECT_EQ(fixture.console().attribute, c.after) << std::hex << int(c.before) << " " << std::dec << c.color;
  }
}

// The fixture's argument is the attribute the terminal reports at the start. 0x9F loses its top
// bit and becomes 0x1F; 0x07 has no blink bit and stays.
TEST(Attributes, StartAttributeComesFromTheTerminalWithBlinkCleared) {
  ConsoleFixture white_on_blue(0x9F);
  EXPECT_EQ(white_on_blue.console().attribute, 0x1F);
  ConsoleFixture gray(0x07);
  EXPECT_EQ(gray.console().attribute, 0x07);
  EXPECT_EQ(gray.console().window.x2, 80);
  EXPECT_EQ(gray.console().window.y2, 25);
}

// The window from 3,4 to 50,20 is 48 columns by 17 rows. Position 2,2 in it is screen 4,5, and the
// cursor must still be there after the rejected calls.
TEST(Window, BadArgumentsAreIgnored) {
  ConsoleFixture fixture;
  SetWindow(fixture.console(), 3, 4, 50, 20);
  MoveCursor(fixture.console(), 2, 2);
  // These cover a coordinate below 1, one past column 80 or row 25, and corners in the wrong
  // order.
  const int bad[][4] = {{0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 26},
                        {10, 1, 9, 25}, {1, 10, 80, 9}, {-5, -5, 3, 3}};
  for (const auto& w : bad) SetWindow(fixture.console(), w[0], w[1], w[2], w[3]);
  // Two fields are enough to check: no bad entry has x1 = 3 or y2 = 20, so an accepted one would
  // show in both.
  EXPECT_EQ(fixture.console().window.x1, 3);
  EXPECT_EQ(fixture.console().window.y2, 20);
  EXPECT_EQ(fixture.console().cursor_x, 4);
  EXPECT_EQ(fixture.console().cursor_y, 5);
  // Column 49 and row 18 are one past the window's size, though still on the screen. The limit is
  // the window, not the 80 by 25 grid.
  const int outside[][2] = {{0, 1}, {1, 0}, {49, 1}, {1, 18}, {-1, 3}};
  for (const auto& p : outside) MoveCursor(fixture.console(), p[0], p[1]);
  EXPECT_EQ(fixture.console().cursor_x, 4);
  EXPECT_EQ(fixture.console().cursor_y, 5);
  MoveCursor(fixture.console(), 48, 17);
  EXPECT_EQ(fixture.console().cursor_x, 50);
  EXPECT_EQ(fixture.console().cursor_y, 20);
  SetWindow(fixture.console(), 80, 25, 80, 25);  // one cell is a window
  // Setting a window also moves the cursor to its top left corner, here from 50,20 to column 80.
  EXPECT_EQ(fixture.console().cursor_x, 80);
}

TEST(Window, ClearBlanksOnlyTheWindow) {
  ConsoleFixture fixture;
  // 2000 characters are 80 times 25, so the last one wraps and scrolls the screen by a row. Rows 1
  // to 24 are left full of 'x', which is why row 3, just above the window, can show that the clear
  // stayed inside.
  WriteText(fixture.console(), Repeat('x', 2000));
  SetWindow(fixture.console(), 1, 4, 80, 25);
  SetTextColor(fixture.console(), 8);
  SetBackground(fixture.console(), 0);
  MoveCursor(fixture.console(), 5, 5);
  ClearWindow(fixture.console());
  EXPECT_EQ(RowText(fixture.console(), 3), Repeat('x', 80));
  EXPECT_EQ(RowText(fixture.console(), 4), "");
  // The last cell must carry the attribute current at the clear, 0x08, and not merely be blank.
  EXPECT_EQ(fixture.console().cells[24][79], (Cell{' ', 0x08}));
  EXPECT_EQ(fixture.console().cursor_x, 1);
  EXPECT_EQ(fixture.console().cursor_y, 4);
}

// The right arrow takes two ReadKeyCode calls, first 0 and then its scan code, while 'K' takes
// one. The loop has no exit of its own and ends when the script runs out.
TEST(Keys, ExtendedKeysArriveAsTwoCodes) {
  ConsoleFixture fixture;
  fixture.Type("\x1b[CK");
  fixture.Esc();
  std::vector<int> codes;
  EXPECT_EQ(RunProgram([&] {
              for (;;) {
                if (KeyWaiting(fixture.console())) codes.push_back(ReadKeyCode(fixture.console()));
              }
            }),
            kWaiting);
  EXPECT_EQ(codes, (std::vector<int>{0, key::kScanRight, 'K', key::kEsc}));
}

TEST(Keys, KeyWaitingConsumesNothing) {
  ConsoleFixture fixture;
  fixture.Type("x");
  bool waiting[3] = {false, false, false};
  KeyCode code = 0;
  EXPECT_EQ(RunProgram([&] {
              waiting[0] = KeyWaiting(fixture.console());
              waiting[1] = KeyWaiting(fixture.console());
              code = ReadKeyCode(fixture.console());
              // With 'x' read and nothing left in the script, this call ends the run with kWaiting
              // and assigns nothing. A key left behind by ReadKeyCode would make it return
              // instead.
              waiting[2] = KeyWaiting(fixture.console());
            }),
            kWaiting);
  EXPECT_TRUE(waiting[0] && waiting[1]);
  EXPECT_EQ(code, 'x');
}

// Every code read until the typed keys run out, and the terminal's clock
// when each was read.
struct Codes {
  // Entries with the same index in the two vectors belong to the same read.
  std::vector<int> codes;
  std::vector<long long> at_ms;
};
// The result is filled through a reference, so the codes read before the input ran out survive the
// exception that ends the endless loop.
Codes ReadAll(ConsoleFixture& fixture) {
  Codes r;
  EXPECT_EQ(RunProgram([&] {
              for (;;) {
                r.codes.push_back(ReadKeyCode(fixture.console()));
                r.at_ms.push_back(fixture.terminal.clock_ms);
              }
            }),
            kWaiting);
  return r;
}

// The console tells the decoder where each read ended: Esc and a key in one
// read are the key with Alt, in two the Esc and the key; a read that filled
// the buffer goes on in the next.
TEST(Keys, EscAndAKeyInOneReadAreTheKeyWithAlt) {
  // One byte short of a full buffer, so an Esc appended to it is the last byte that fits and the
  // key after it falls into the next read.
  const std::string full(kReadChunk - 1, 'a');
  constexpr int kAltX = key::kScanAltZ + 1;  // the row Z X C V B N M
  struct Case {
    std::vector<std::string> reads;
    std::vector<int> last_codes;
  } cases[] = {
      {{"\x1bx"}, {0, kAltX}},
      {{"\x1b", "x"}, {key::kEsc, 'x'}},
      {{"\x1b", "[C"}, {0, key::kScanRight}},
      {{"\x1b\r"}, {0, key::kScanAltEnter}},
      {{full + "\x1bx"}, {'a', 0, kAltX}},
      {{full + "\x1b"
               "[C"},
       {'a', 0, key::kScanRight}},
      {{full + "\x1b", "x"}, {'a', key::kEsc, 'x'}},  // the buffer filled, and nothing more came at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.reads));
    ConsoleFixture fixture;
    for (const std::string& r : c.reads) fixture.Type(r);
    const std::vector<int> codes = ReadAll(fixture).codes;
    // Stops the test before the iterator arithmetic below could step in front of the first code.
    ASSERT_GE(codes.size(), c.last_codes.size());
    // Only the tail is compared, because the filler gives a long run of 'a' first.
    EXPECT_EQ(std::vector<int>(codes.end() - static_cast<long>(c.last_codes.size()), codes.end()), c.last_codes);
  }
}

// A storm of resizes while an Esc waits: the wait counts the time that
// passes between them, so the Esc is taken at 100 ms, not when the storm
// ends, and the "[C" typed after it is no arrow.
TEST(Keys, EscWaitRunsOutWhileSignalsArrive) {
  // Twenty pauses of 10 ms make 200 ms, twice the Esc wait. A wait begun anew at each signal would
  // still be open when "[C" arrives and would give a right arrow in place of the three codes.
  ConsoleFixture fixture;
  fixture.Type(kEscBytes);
  for (int i = 0; i < 20; ++i) {
    fixture.terminal.Pause(10);
    fixture.terminal.Signal({.repaint = true});
  }
  fixture.Type("[C");
  const Codes r = ReadAll(fixture);
  EXPECT_EQ(r.codes, (std::vector<int>{key::kEsc, '[', 'C'}));
  ASSERT_FALSE(r.at_ms.empty());
  EXPECT_EQ(r.at_ms[0], kEscTimeoutMs);
}

// Ctrl-Break: never acts in KeyWaiting; acts after the key read or after the
// next text written, with "^C" and a line end at the cursor, status 255.
TEST(CtrlBreak, ActsAtEachTriggerPoint) {
  // row1 and row2 are the screen text expected after the exit. They show where the break acted,
  // since "^C" is drawn at the cursor of that moment.
  struct Case {
    const char* name;
    const char* typed_before;
    TerminalEvents signal;  // or the Ctrl-C byte when no interrupt
    std::function<void(Console&)> body;
    std::string row1, row2;
  } cases[] = {
      {"read by ReadKeyCode", "", {}, [](Console& c) { ReadKeyCode(c); }, "^C", ""},
      {"SIGINT read by ReadKeyCode", "", {.interrupt = true}, [](Console& c) { ReadKeyCode(c); }, "^C", ""},
      {"inside ReadLine", "ab", {}, [](Console& c) { ReadLine(c); }, "ab^C", ""},
      {"text after KeyWaiting",
       "",
       {},
       [](Console& c) {
         // The break counts as a waiting key, so this loop ends without acting on it. MoveCursor
         // writes no text and does not trigger it either; the "x" at column 10 does, hence nine
         // blanks, "x" and "^C".
         while (!KeyWaiting(c)) {
         }
         MoveCursor(c, 10, 1);
         WriteText(c, "x");
       },
       "         x^C",
       ""},
      {"a line and its line end are one write",
       "",
       {},
       [](Console& c) {
         while (!KeyWaiting(c)) {
         }
         // Were the text and its line end two writes, the break would act between them and row 1
         // would read "row^C".
         WriteLine(c, "row");
       },
       "row",
       "^C"},
  };
  for (Case& bc : cases) {
    SCOPED_TRACE(bc.name);
    ConsoleFixture fixture;
    fixture.Type(bc.typed_before);
    if (bc.signal.interrupt) {
      fixture.terminal.Signal(bc.signal);
    } else {
      fixture.Type(kCtrlCBytes);
    }
    fixture.Type("zzz");  // keys behind the break are dropped
    EXPECT_EQ(RunProgram([&] { bc.body(fixture.console()); }), ExitedWith(kBreakStatus));
    EXPECT_EQ(RowText(fixture.console(), 1), bc.row1);
    EXPECT_EQ(RowText(fixture.console(), 2), bc.row2);
    // Column 1 shows that a line end followed the "^C".
    EXPECT_EQ(fixture.console().cursor_x, 1);
    EXPECT_EQ(fixture.console().keys.count, 0);
    EXPECT_NE(fixture.terminal.output.find("^C"), std::string::npos) << "the last frame reaches the terminal";
  }
}

// The body returns by itself, hence status -1. The second KeyWaiting shows that the first did not
// use the break up, and break_pending stays set for a later read or write to act on.
TEST(CtrlBreak, KeyWaitingAloneDoesNotAct) {
  ConsoleFixture fixture;
  fixture.Type(kCtrlCBytes);
  bool waiting = false;
  EXPECT_EQ(RunProgram([&] {
              waiting = KeyWaiting(fixture.console()) && KeyWaiting(fixture.console());
              MoveCursor(fixture.console(), 1, 1);
            }),
            ExitedWith(-1));
  EXPECT_TRUE(waiting);
  EXPECT_TRUE(fixture.console().break_pending);
  EXPECT_EQ(RowText(fixture.console(), 1), "");
}

// The report tells both the kind of failure and the call in which it happened: in this table the
// error is 160 for a write and 161 for a read, and the last digit of the address is 0, 1 or 2 for
// KeyWaiting, ReadKeyCode and ReadLine.
TEST(Failures, ReportAndStatusNameTheFailedCall) {
  struct Case {
    bool write_fails;
    WaitSite site;
    std::string report;
  } cases[] = {
      {false, WaitSite::KeyWaiting, "Runtime error 161 at 0001:0020."},
      {false, WaitSite::ReadKeyCode, "Runtime error 161 at 0001:0021."},
      {false, WaitSite::ReadLine, "Runtime error 161 at 0001:0022."},
      {true, WaitSite::KeyWaiting, "Runtime error 160 at 0001:0010."},
      {true, WaitSite::ReadKeyCode, "Runtime error 160 at 0001:0011."},
      {true, WaitSite::ReadLine, "Runtime error 160 at 0001:0012."},
  };
  for (const Case& fc : cases) {
    SCOPED_TRACE(fc.report);
    ConsoleFixture fixture;
    // With this off, reading past the end of the script is a failed read instead of the exception
    // that RunProgram reports as kWaiting.
    fixture.terminal.throw_when_exhausted = false;
    // The first write is the frame sent before the wait, so the call fails before it gets to read.
    if (fc.write_fails) fixture.terminal.fail_write_at = 1;
    const Outcome outcome = RunProgram([&] {
      WriteText(fixture.console(), "x");
      switch (fc.site) {
        case WaitSite::KeyWaiting: KeyWaiting(fixture.console()); break;
        case WaitSite::ReadKeyCode: ReadKeyCode(fixture.console()); break;
        case WaitSite::ReadLine: ReadLine(fixture.console()); break;
      }
    });
    EXPECT_EQ(outcome, ExitedWith(fc.write_fails ? kWriteFault : kReadFault));
    // The report starts at the cursor, right behind the "x". It is looked up in the console's
    // cells, so it can be checked even where the terminal refused the write.
    EXPECT_EQ(RowText(fixture.console(), 1), "x" + fc.report);
    EXPECT_EQ(fixture.console().cursor_y, 2);
  }
}

// EndProgram must send the last frame itself, as no wait for a key came before it to do so. "kept"
// therefore has to be in the terminal's output as well as in the cells.
TEST(Exits, EndProgramAndTerminatingSignals) {
  ConsoleFixture fixture;
  WriteText(fixture.console(), "kept");
  EXPECT_EQ(RunProgram([&] { EndProgram(fixture.console(), 0); }), ExitedWith(0));
  EXPECT_EQ(RowText(fixture.console(), 1), "kept");
  EXPECT_NE(fixture.terminal.output.find("kept"), std::string::npos);

  ConsoleFixture t;
  t.terminal.Signal({.terminate = SIGTERM});
  int signal = 0;
  // Caught here directly because the signal number is checked along with the status. If nothing is
  // thrown, signal stays 0 and the last check fails.
  try {
    KeyWaiting(t.console());
  } catch (const ProgramExit& exit) {
    signal = exit.signal;
    EXPECT_EQ(exit.status, 128 + SIGTERM);
  }
  EXPECT_EQ(signal, SIGTERM);
}

// The pauses mean that no key is there yet when ReadKeyCode is called, so it has to wait, and a
// wait is when a frame may go out. Three waits give two writes: the full first screen and the
// bell.
TEST(Present, FramesOnlyWhatChanged) {
  ConsoleFixture fixture;
  fixture.terminal.Pause();
  fixture.Type("a");
  fixture.terminal.Pause();
  fixture.Type("b");
  fixture.terminal.Pause();
  fixture.Type("c");
  EXPECT_EQ(RunProgram([&] {
              WriteText(fixture.console(), "same");
              ReadKeyCode(fixture.console());  // first frame: the whole screen
              MoveCursor(fixture.console(), 1, 1);
              WriteText(fixture.console(), "same");
              ReadKeyCode(fixture.console());  // nothing changed: nothing written
              WriteText(fixture.console(), "\a");
              ReadKeyCode(fixture.console());  // the bell alone
            }),
            ExitedWith(-1));
  EXPECT_EQ(fixture.terminal.writes, 2);
  EXPECT_EQ(fixture.terminal.output.back(), '\a');
}

// A key is already there at each ReadKeyCode, so the console never has to wait, and the body's
// return sends no frame either.
TEST(Present, KeysTypedAheadCostNoFrame) {
  ConsoleFixture fixture;
  fixture.Type("abc");
  EXPECT_EQ(RunProgram([&] {
              for (int i = 0; i < 3; ++i) {
                WriteText(fixture.console(), "x");
                ReadKeyCode(fixture.console());
              }
            }),
            ExitedWith(-1));
  EXPECT_EQ(fixture.terminal.writes, 0);
}

// A terminal on a slow link: what was written is on its way for the first
// `queued_reads` reads after each frame.
struct SlowLinkTerminal final : Terminal {
  // Held by reference, so the wrapped terminal must outlive this one.
  VirtualTerminal& inner;
  int queued_reads;
  int queued = 0;
  SlowLinkTerminal(VirtualTerminal& t, int reads) : inner(t), queued_reads(reads) {}
  TextAttribute StartAttribute() override { return inner.StartAttribute(); }
  TerminalSize Size() override { return inner.Size(); }
  bool Write(std::string_view bytes) override {
    // Each frame starts the count again, so a frame sent while an earlier one is queued lengthens
    // the time OutputQueued reports true.
    queued = queued_reads;
    return inner.Write(bytes);
  }
  int Read(char* buffer, int size, int timeout_ms) override {
    // Counts reads, not milliseconds: with 6, output is reported as gone from the sixth read after
    // a frame. With 0 it is never reported as queued.
    if (queued > 0) --queued;
    return inner.Read(buffer, size, timeout_ms);
  }
  TerminalEvents TakeEvents() override { return inner.TakeEvents(); }
  long long MonotonicMs() override { return inner.MonotonicMs(); }
  bool OutputQueued() override { return queued > 0; }
};

// Keys that come while a frame is still on its way make the next frame
// wait: one frame of the newest screen goes out once the output has gone,
// not one a key; with nothing queued, a frame a wait.
TEST(SlowLink, KeysWhileOutputIsQueuedGetOnlyTheNewestScreen) {
  for (const int queued_reads : {0, 6}) {
    SCOPED_TRACE(queued_reads);
    // Built without the fixture, since the console has to sit on the slow wrapper. The declaration
    // order vt, slow, c keeps each object alive for as long as the next one refers to it.
    VirtualTerminal vt;
    for (const char* key : {"a", "b", "c", "d"}) {
      vt.Type(key);
      vt.Pause(30);  // typed 30 ms apart, while each frame takes longer to go
    }
    SlowLinkTerminal slow(vt, queued_reads);
    Console c(slow);
    for (int i = 0; i < 4; ++i) {
      WriteText(c, std::string(1, static_cast<char>('1' + i)));
      // Keys must arrive complete and in order even where frames are held back.
      EXPECT_EQ(ReadKeyCode(c), 'a' + i);
    }
    WriteText(c, "5");
    // Called outside RunProgram, so the end of the script arrives as the raw exception.
    EXPECT_THROW(KeyWaiting(c), VirtualTerminal::InputExhausted);  // the last frame is out, then no input
    // Unqueued, a frame before each key's wait ("12", "3", "4", "5");
    // queued, "12" and then the newest screen once the output has gone.
    EXPECT_EQ(vt.writes, queued_reads == 0 ? 4 : 2);
    // The three digits are adjacent in the output only if a single frame carried them together;
    // sent one by one, other frame bytes would come between them.
    EXPECT_EQ(vt.output.find("345") != std::string::npos, queued_reads != 0);
  }
}

}  // namespace
}  // namespace zel::test
