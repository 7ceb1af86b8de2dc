// A terminal that fails under the whole reader: a write that fails at every
// frame of a walk through every article, and a read that fails at every
// wait of it. Each must end at once with the run-time error report, at the
// cursor, naming the wait, and its status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/reader.hpp"
#include "support/console_fixture.hpp"
#include "support/proc.hpp"
#include "support/terminal_stream.hpp"
#include "support/walkthrough.hpp"
#include "support/watched_terminal.hpp"

namespace zel::test {
namespace {

const char* NameOf(Wait wait) { return kWaits[static_cast<std::size_t>(wait)].name; }

// The step the reader was waiting for when it ended, from what it left unread.
std::size_t NextStep(const ConsoleFixture& fixture, std::size_t typed) {
  return typed - (fixture.terminal.input.size() - 1) / 2;
}

// The screen's rows end to end: the report may wrap across two.
std::string Linear(const Console& c) {
  std::string text;
  for (int row = 1; row <= kScreenHeight; ++row) {
    for (int x = 0; x < kScreenWidth; ++x) text += static_cast<char>(c.cells[row - 1][x].glyph);
  }
  return text;
}

::testing::AssertionResult EndedWithReport(const Console& c, const Outcome& outcome, int code, Wait wait) {
  if (outcome != ExitedWith(code)) {
    return ::testing::AssertionFailure() << "ended " << (outcome.kind == Outcome::Waiting ? "waiting" : "with status ")
                                         << outcome.status;
  }
  const std::string report = RunTimeErrorReport(code, wait);
  const std::string screen = Linear(c);
  const std::size_t at = screen.find(report);
  if (at == std::string::npos) return ::testing::AssertionFailure() << "no \"" << report << "\":\n" << ScreenText(c);
  // The line end after the report leaves the cursor at column 1 of the next
  // row (the same row when it scrolled the window).
  const int report_end_row = static_cast<int>((at + report.size() - 1) / kScreenWidth) + 1;
  if (c.cursor_x != 1 || (c.cursor_y != report_end_row + 1 && c.cursor_y != report_end_row)) {
    return ::testing::AssertionFailure() << "cursor at " << c.cursor_x << "," << c.cursor_y
                                         << " after a report ending on row " << report_end_row;
  }
  return ::testing::AssertionSuccess();
}

// The clean walk: one frame at every wait, and one as the reader ends (the
// title screen the last Esc leads back to); status 0.
TEST(Faults, WalkthroughShowsAFrameAtEveryWait) {
  ConsoleFixture fixture;
  TypeSteps(fixture.terminal, kWalkthrough.size());
  EXPECT_EQ(RunProgram([&] { RunReader(fixture.console()); }), ExitedWith(0));
  EXPECT_EQ(fixture.terminal.writes, static_cast<int>(kWalkthrough.size()) + 1);
  TerminalStream stream;
  EXPECT_TRUE(stream.Feed(fixture.terminal.output)) << stream.Fault();
}

// A terminal that takes no more output after the Nth write, for every wait's
// frame of the walk, whether it fails that once or from then on: the report names the
// wait, the program stops reading, and every wait of the walk is hit.
TEST(Faults, WriteFailsAtEveryFrameOfTheWalkthrough) {
  const int frames = static_cast<int>(kWalkthrough.size());
  for (const bool for_good : {false, true}) {
    std::vector<bool> hit(kWalkthrough.size(), false);
    for (int n = 1; n <= frames; ++n) {
      SCOPED_TRACE(testing::Message() << "write " << n << (for_good ? " and after" : " alone") << " fails");
      ConsoleFixture fixture;
      TypeSteps(fixture.terminal, kWalkthrough.size());
      WatchedTerminal gone(fixture.terminal);
      if (for_good) {
        // From the Nth write on, nothing is written.
        gone.write = [&](std::string_view bytes) { return gone.frames < n && fixture.terminal.Write(bytes); };
      } else {
        fixture.terminal.fail_write_at = n;
      }
      Console c(gone);
      const Outcome outcome = RunProgram([&] { RunReader(c); });
      const std::size_t step = NextStep(fixture, kWalkthrough.size());
      ASSERT_LT(step, kWalkthrough.size());
      hit[step] = true;
      const Wait wait = kWalkthrough[step].wait;
      SCOPED_TRACE(NameOf(wait));
      EXPECT_TRUE(EndedWithReport(c, outcome, kWriteFault, wait));
      EXPECT_EQ(fixture.terminal.writes, for_good ? n - 1 : n) << "the report's frame follows a write that failed once";
      TerminalStream stream;
      EXPECT_TRUE(stream.Feed(fixture.terminal.output)) << stream.Fault();
    }
    EXPECT_EQ(hit, std::vector<bool>(kWalkthrough.size(), true)) << "a wait of the walk was never faulted";
  }
}

// Input that ends (end of file, hang-up, I/O error: the terminal's read
// fails) at every wait of the walk.
TEST(Faults, ReadFailsAtEveryWaitOfTheWalkthrough) {
  for (std::size_t step = 0; step < kWalkthrough.size(); ++step) {
    const Wait wait = kWalkthrough[step].wait;
    SCOPED_TRACE(testing::Message() << "step " << step << ", " << NameOf(wait));
    ConsoleFixture fixture;
    fixture.terminal.throw_when_exhausted = false;
    TypeSteps(fixture.terminal, step);
    const int frames_before = static_cast<int>(step);
    const Outcome outcome = RunProgram([&] { RunReader(fixture.console()); });
    EXPECT_TRUE(EndedWithReport(fixture.console(), outcome, kReadFault, wait));
    EXPECT_EQ(fixture.terminal.writes, frames_before + 2) << "the wait's frame, then the report's";
    TerminalStream stream;
    EXPECT_TRUE(stream.Feed(fixture.terminal.output)) << stream.Fault();
  }
}

// docs/reliability.md counts the faults these tests make: its figures
// follow the walk's length.
TEST(Faults, TheReliabilityPageCountsTheWalk) {
  const std::string page = ReadFile(ZEL_RELIABILITY_PAGE);
  const std::string steps = std::to_string(kWalkthrough.size());
  EXPECT_NE(page.find("each of the " + steps + " frames of a walk through every article, failing once and for good: " +
                      std::to_string(2 * kWalkthrough.size()) + " |"),
            std::string::npos)
      << "the write faults' row of " << ZEL_RELIABILITY_PAGE;
  EXPECT_NE(page.find("each of the " + steps + " waits of the walk: " + steps + " |"), std::string::npos)
      << "the read faults' row of " << ZEL_RELIABILITY_PAGE;
}

}  // namespace
}  // namespace zel::test
