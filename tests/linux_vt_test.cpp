// Every frame of a walk through the whole reader, as a Linux VT shows it:
// its colours must be those of the virtual screen at that frame, also where
// a normal foreground follows a bright one (text after a white top edge,
// the logo after the first title screen's bars).
#include <gtest/gtest.h>

#include <string>

#include "console_fixture.hpp"
#include "linux_vt.hpp"
#include "shell/reader.hpp"
#include "walkthrough.hpp"

namespace zel::test {
namespace {

// The scripted terminal, with each frame it takes also fed to the VT model
// and compared there with the console's screen and cursor.
struct WatchedByVt final : Terminal {
  VirtualTerminal& inner;
  const Console* console = nullptr;
  LinuxVt vt;
  int frames = 0;
  std::string fault;  // where the VT first showed something else

  explicit WatchedByVt(VirtualTerminal& t) : inner(t) {}
  TextAttribute StartAttribute() override { return inner.StartAttribute(); }
  TerminalSize Size() override { return inner.Size(); }
  int Read(char* buffer, int size, int timeout_ms) override { return inner.Read(buffer, size, timeout_ms); }
  TerminalEvents TakeEvents() override { return inner.TakeEvents(); }
  long long MonotonicMs() override { return inner.MonotonicMs(); }
  bool Write(std::string_view bytes) override {
    if (!inner.Write(bytes)) return false;
    vt.Feed(bytes);
    ++frames;
    if (!fault.empty()) return true;
    if (const auto shown = VtShowsScreen(vt, console->cells); !shown) {
      fault = "frame " + std::to_string(frames) + ": " + shown.message();
    } else if (vt.Cursor() != std::pair{console->cursor_x, console->cursor_y}) {
      fault = "frame " + std::to_string(frames) + ": cursor at " + std::to_string(vt.Cursor().first) + "," +
              std::to_string(vt.Cursor().second);
    }
    return true;
  }
};

TEST(LinuxVt, EveryFrameOfTheWalkthroughShowsTheScreensColours) {
  // Light gray on black, and white on blue: the first title screen's logo
  // and top edge take the start attribute.
  for (const TextAttribute start : {TextAttribute{0x07}, TextAttribute{0x1F}}) {
    SCOPED_TRACE(::testing::Message() << "start attribute 0x" << std::hex << int(start));
    Bench b(start);
    TypeSteps(b, kWalkthrough.size());
    WatchedByVt watched(b.terminal);
    Console c(watched);
    watched.console = &c;
    EXPECT_EQ(RunProgram([&] { RunReader(c); }), ExitedWith(0));
    EXPECT_EQ(watched.frames, static_cast<int>(kWalkthrough.size()));
    EXPECT_EQ(watched.fault, "");
  }
}

}  // namespace
}  // namespace zel::test
