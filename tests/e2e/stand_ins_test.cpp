// zel's start on stand-ins for the emulators its users have, each libvterm
// in a pseudo-terminal with that emulator's way with the character set
// probe (PtyOptions): each must end given back as it was found, or refused
// with the probe undone, and no answer of the terminal may be read as a key.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/pty_session.hpp"

namespace zel::e2e {
namespace {

using test::CharsetSwitch;

// One emulator's ways: a single-byte one that switches as xterm does,
// unless a case says otherwise.
struct StandIn {
  Charset charset = Charset::SingleByte;
  CharsetSwitch switches = CharsetSwitch::AtOnce;
  bool answers_in_8_bits = false;
  int answer_delay_ms = 0;
  int answer_byte_gap_ms = 0;
  std::string before{};  // what an earlier program left on the terminal
};

PtyOptions Emulating(const StandIn& e) {
  return {.charset = e.charset,
          .switching = e.switches,
          .answers_in_8_bits = e.answers_in_8_bits,
          .answer_delay_ms = e.answer_delay_ms,
          .answer_byte_gap_ms = e.answer_byte_gap_ms,
          .shown_before = e.before};
}

// Lets `ms` pass with the terminal at work: output shown, answers sent.
void PumpFor(PtySession& s, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
    s.Pump(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) + 1);
  }
}

// The menu shows no highlight: its items' first letters all in one pen.
bool NoHighlight(const PtySession& s) {
  const std::string row = s.RowText(2);
  std::vector<test::SeenCell> letters;
  for (const char* item : {"News", "Hacking", "Beating", "Goodbye"}) {
    const std::size_t at = row.find(item);
    if (at == std::string::npos) return false;
    letters.push_back(s.Emulator().At(static_cast<int>(at) + 1, 2));
  }
  for (const test::SeenCell& letter : letters) {
    if (letter.fg != letters[0].fg || letter.bg != letters[0].bg) return false;
  }
  return true;
}

bool RowBlank(const PtySession& s, int row) { return s.RowText(row).find_first_not_of(' ') == std::string::npos; }

struct Case {
  const char* name;
  StandIn stand_in;
  bool refused;     // zel says why and ends with status 1
  bool utf8_after;  // the terminal takes UTF-8 once zel has gone
};

const Case kCases[] = {
    {"XtermLatin1", {.switches = CharsetSwitch::AtOnce}, false, false},
    {"MltermLatin1", {.switches = CharsetSwitch::IgnoredEatsByte}, true, false},
    // konsole's ESC % @ selects its locale's set, UTF-8, not the profile's.
    {"KonsoleLatin1", {.switches = CharsetSwitch::ForLaterReads}, false, true},
    {"UrxvtLatin1", {.switches = CharsetSwitch::IgnoredPrintsByte}, true, false},
    {"UrxvtUtf8", {.charset = Charset::Utf8, .switches = CharsetSwitch::IgnoredPrintsByte}, false, true},
    {"OriginModeAndRegionLeft", {.charset = Charset::Utf8, .before = "\x1b[5;20r\x1b[?6h"}, false, true},
    {"EightBitAnswers", {.charset = Charset::Utf8, .answers_in_8_bits = true}, false, true},
    {"Latin1AnswersAfter601Ms", {.answer_delay_ms = 601}, false, false},
    {"Latin1AnswersByteByByte", {.answer_delay_ms = 300, .answer_byte_gap_ms = 300}, false, false},
    {"Latin1AnswersSplitAt350And600Ms", {.answer_delay_ms = 350, .answer_byte_gap_ms = 250}, false, false},
    {"Utf8AnswersByteByByte",
     {.charset = Charset::Utf8, .answer_delay_ms = 500, .answer_byte_gap_ms = 150},
     false,
     true},
    // A slow link: the first answer in time, but slow: each frame then
    // waits for the status answer after the one before.
    {"Utf8LinkOf50Ms", {.charset = Charset::Utf8, .answer_delay_ms = 50}, false, true},
    {"Latin1LinkOf50Ms", {.answer_delay_ms = 50}, false, false},
    {"MltermLatin1AnswersLate", {.switches = CharsetSwitch::IgnoredEatsByte, .answer_delay_ms = 700}, true, false},
};

class StandIns : public testing::TestWithParam<Case> {};

TEST_P(StandIns, EndGivenBackOrRefusedAndReadNoKeyFromAnAnswer) {
  const std::optional<std::string> zel = FindProgram(ZEL_BUILT_BINARY);
  if (!zel) GTEST_SKIP() << "zel not built";
  const Case& c = GetParam();
  // A shell after zel: its next byte must reach the screen.
  const auto session =
      PtySession::Shell("'" + *zel + "'; echo \"status $?\"; printf 'AB'; sleep 5", Emulating(c.stand_in));
  PtySession& s = *session;
  if (c.refused) {
    ASSERT_TRUE(s.WaitForText("status 1", 8000)) << s.ScreenText();
    EXPECT_TRUE(s.WaitForText("single-byte character set")) << s.ScreenText();
    EXPECT_TRUE(s.WaitForText("AB")) << s.ScreenText();
    EXPECT_FALSE(s.InUtf8());
    if (!c.stand_in.answer_delay_ms) {  // refused at the start: the probe's row as it was
      EXPECT_TRUE(RowBlank(s, 25)) << s.ScreenText();
    }
    return;
  }
  ASSERT_TRUE(s.WaitForText("Compiled by Nimbrel 1996", 8000)) << s.ScreenText();
  PumpFor(s, c.stand_in.answer_delay_ms + 12 * c.stand_in.answer_byte_gap_ms + 1500);  // every answer in
  EXPECT_TRUE(NoHighlight(s)) << "a key read from an answer:\n" << s.ScreenText();
  EXPECT_TRUE(s.InUtf8());
  EXPECT_EQ(s.RowText(2).find("News") != std::string::npos, true) << s.ScreenText();
  // The block glyphs shown as glyphs: no Latin-1 smear of UTF-8 bytes.
  EXPECT_EQ(s.ScreenText().find("\xc3\xa2"), std::string::npos) << s.ScreenText();
  // A key in the terminal's own controls moves the highlight.
  s.Send(c.stand_in.answers_in_8_bits ? "\x9b"
                                        "C"
                                      : "\x1b[C");
  PumpFor(s, 300);
  EXPECT_FALSE(NoHighlight(s)) << s.ScreenText();
  s.Send("\x1b");
  ASSERT_TRUE(s.WaitForText("status 0")) << s.ScreenText();
  EXPECT_TRUE(s.WaitForText("AB")) << s.ScreenText();
  EXPECT_EQ(s.InUtf8(), c.utf8_after);
}

INSTANTIATE_TEST_SUITE_P(Emulators, StandIns, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zel::e2e
