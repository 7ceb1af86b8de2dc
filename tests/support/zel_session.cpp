#include "zel_session.hpp"

#include <pty.h>
#include <unistd.h>

#include "terminal_stream.hpp"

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

::testing::AssertionResult CleanStream(const std::string& output, bool track) {
  test::TerminalStream stream(track);
  if (stream.Feed(output)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << stream.Fault();
}

}  // namespace zel::test
