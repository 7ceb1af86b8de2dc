// zel in a pseudo-terminal, as the end-to-end tests drive it: the keys
// typed so far, and waits until the terminal shows what the virtual console
// shows after all of them.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_session.hpp"
#include "support/virtual_console.hpp"

namespace zel::test {

#ifdef ZEL_BUILT_BINARY
// A test of the built zel (ZEL_BUILT_BINARY, given to a program that runs
// it), found at `zel_path`, or the test is skipped.
class BuiltZel : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::optional<std::string> found = FindProgram(ZEL_BUILT_BINARY);
    if (!found) GTEST_SKIP() << "zel is not built at " << ZEL_BUILT_BINARY;
    zel_path = *found;
  }

  std::string zel_path;
};
#endif

// A fresh pty's modes, as the kernel sets them.
termios FreshModes();

struct ZelSession {
  termios modes = FreshModes();  // the pty's at the start: what zel must leave
  std::unique_ptr<PtySession> pty;
  std::string typed;
  bool started = false;

  // `program` (zel, or a shell that runs it) in a pty that starts in fresh modes.
  explicit ZelSession(const std::string& program, std::vector<std::string> args = {}, PtyOptions options = {});
  std::string Before() const { return FormatModes(modes); }

  // Types `keys` and waits until the terminal shows what the virtual
  // console shows after every key typed so far. The first time, it waits
  // for the title screen, and what any keys typed before it made of it.
  ::testing::AssertionResult Reach(std::string_view keys, int timeout_ms = 10000);
  // Waits until the terminal shows the virtual console after `typed`.
  ::testing::AssertionResult ShowsTyped(int timeout_ms = 10000);
  // Waits until the terminal shows `want`.
  ::testing::AssertionResult WaitShows(const Shot& want, int timeout_ms = 10000);
  // Whether it shows the virtual console after `typed` now.
  ::testing::AssertionResult Shows() const;
  // Presses Esc where it ends the reader: zel ends with status 0 and gives
  // the terminal back in the modes it found.
  ::testing::AssertionResult EndsOnEsc();
};

// What the terminal makes of a shell's line written after zel has gone,
// however it went: a new line, then 100 letters, which wrap after 80 and
// show in the terminal's default colors. Neither holds if zel left autowrap
// off or its pen set.
::testing::AssertionResult ALineAfterwardsWrapsInDefaultColors(PtySession& pty);

// Everything written is text and zel's own control sequences
// (terminal_stream.hpp); with `track`, nothing lands outside 80x25
// either.
::testing::AssertionResult CleanStream(const std::string& output, bool track = true);

}  // namespace zel::test
