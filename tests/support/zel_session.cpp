#include "support/zel_session.hpp"

#include <pty.h>
#include <unistd.h>

#include "support/terminal_stream.hpp"

namespace zel::test {

termios FreshModes() {
  int master = -1, slave = -1;
  termios modes{};
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    tcgetattr(slave, &modes);
    close(master);
    close(slave);
  }
  return modes;
}

ZelSession::ZelSession(const std::string& program, std::vector<std::string> args, PtyOptions options) {
  options.modes = modes;
  pty = std::make_unique<PtySession>(program, std::move(args), options);
}

::testing::AssertionResult ZelSession::Reach(std::string_view keys, int timeout_ms) {
  if (!started) {
    if (auto title = ShowsTyped(timeout_ms); !title) return title;
    started = true;
  }
  typed += keys;
  if (!pty->Send(keys, timeout_ms)) return ::testing::AssertionFailure() << "the keys were not taken";
  return ShowsTyped(timeout_ms);
}

::testing::AssertionResult ZelSession::ShowsTyped(int timeout_ms) {
  return WaitShows(VirtualConsoleAfter(typed), timeout_ms);
}

::testing::AssertionResult ZelSession::WaitShows(const Shot& want, int timeout_ms) {
  pty->WaitFor([&](const PtySession& s) { return Matches(s.Seen(), want); }, timeout_ms);
  return test::Shows(pty->Seen(), want);
}

::testing::AssertionResult ZelSession::Shows() const { return test::Shows(pty->Seen(), VirtualConsoleAfter(typed)); }

::testing::AssertionResult ZelSession::EndsOnEsc() {
  if (!pty->Send(kEscBytes)) return ::testing::AssertionFailure() << "Esc was not taken";
  if (const std::optional<int> status = pty->WaitExit(); status != 0) {
    return ::testing::AssertionFailure() << "ended with status " << (status ? std::to_string(*status) : "none");
  }
  if (const std::string now = pty->Modes(); now != Before()) {
    return ::testing::AssertionFailure() << "the modes at the end:\n" << now << "\nnot those it found:\n" << Before();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ALineAfterwardsWrapsInDefaultColors(PtySession& pty) {
  if (!pty.WriteAfter("\r\n" + std::string(100, 'w')))
    return ::testing::AssertionFailure() << "the line was not written";
  const CellPos end = pty.Cursor();
  if (end.row < 2 || end.col != 21) {
    return ::testing::AssertionFailure() << "the line did not wrap after 80: the cursor is at " << end.col << ","
                                         << end.row << "\n"
                                         << pty.ScreenText();
  }
  for (int row = end.row - 1; row <= end.row; ++row) {
    for (int col = 1; col <= (row == end.row ? 20 : kScreenWidth); ++col) {
      if (pty.Glyph(col, row) != U'w' || pty.Fg(col, row) != kDefaultColor || pty.Bg(col, row) != kDefaultColor) {
        return ::testing::AssertionFailure()
               << "row " << row << ", column " << col << " is not 'w' in the default "
               << "colors (fg " << pty.Fg(col, row) << ", bg " << pty.Bg(col, row) << ")\n"
               << pty.ScreenText();
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult CleanStream(const std::string& output, bool track) {
  test::TerminalStream stream(track);
  if (stream.Feed(output)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << stream.Fault();
}

}  // namespace zel::test
