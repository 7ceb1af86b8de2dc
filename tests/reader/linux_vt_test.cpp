// Every frame of a walk through the whole reader, as a Linux VT shows it:
// its colors must be those of the virtual screen at that frame, also where
// a normal foreground follows a bright one (text after a white top edge,
// the logo after the first title screen's bars).
#include <gtest/gtest.h>

#include <string>

#include "reader/reader.hpp"
#include "support/console_fixture.hpp"
#include "support/linux_vt.hpp"
#include "support/walkthrough.hpp"
#include "support/watched_terminal.hpp"

namespace zel::test {
namespace {

// Where the VT shows other than the console's screen and cursor, or "".
std::string Differs(const LinuxVt& vt, const Console& console) {
  if (const auto shown = VtShowsScreen(vt, console.cells); !shown) return shown.message();
  if (vt.Cursor() != std::pair{console.cursor_x, console.cursor_y}) {
    return "cursor at " + std::to_string(vt.Cursor().first) + "," + std::to_string(vt.Cursor().second);
  }
  return "";
}

TEST(LinuxVt, EveryFrameOfTheWalkthroughShowsTheScreensColors) {
  // Light gray on black, and white on blue: the first title screen's logo
  // and top edge take the start attribute.
  for (const TextAttribute start : {TextAttribute{0x07}, TextAttribute{0x1F}}) {
    SCOPED_TRACE(::testing::Message() << "start attribute 0x" << std::hex << int(start));
    ConsoleFixture fixture(start);
    TypeSteps(fixture.terminal, kWalkthrough.size());
    // Each frame the scripted terminal takes goes to the VT model too, and
    // is compared there with the console's screen and cursor.
    WatchedTerminal watched(fixture.terminal);
    Console c(watched);
    LinuxVt vt;
    std::string fault;  // where the VT first showed something else
    watched.write = [&](std::string_view bytes) {
      if (!fixture.terminal.Write(bytes)) return false;
      vt.Feed(bytes);
      if (const std::string differs = Differs(vt, c); fault.empty() && !differs.empty()) {
        fault = "frame " + std::to_string(watched.frames) + ": " + differs;
      }
      return true;
    };
    EXPECT_EQ(RunProgram([&] { RunReader(c); }), ExitedWith(0));
    EXPECT_EQ(watched.frames, static_cast<int>(kWalkthrough.size()) + 1) << "a frame at every wait, one at the end";
    EXPECT_EQ(fault, "");
  }
}

}  // namespace
}  // namespace zel::test
