#include "support/stand_in.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "support/environment.hpp"

namespace zel::test {

StandInSession::StandInSession(const std::string& command, StandIn stand_in, std::vector<std::string> environment)
    : stand_in_(std::move(stand_in)), screen_(80, 25), utf8_(stand_in_.charset == Charset::Utf8) {
  screen_.SetCharset(utf8_ ? Charset::Utf8 : Charset::SingleByte);
  screen_.OnReply([this](std::string_view reply) {
    std::string bytes;
    for (std::size_t i = 0; i < reply.size(); ++i) {
      if (stand_in_.answers_in_8_bits && reply.substr(i, 2) == "\x1b[") {
        bytes += '\x9b';
        ++i;
      } else {
        bytes += reply[i];
      }
    }
    Clock::time_point at = Clock::now() + std::chrono::milliseconds(stand_in_.answer_delay_ms);
    for (const char c : bytes) {
      due_.push_back({at, c});
      at += std::chrono::milliseconds(stand_in_.answer_byte_gap_ms);
    }
  });
  screen_.Feed(stand_in_.before);
  std::vector<std::string> env = EnvironmentWith(Joined(kPtyTerminal, environment));
  std::vector<char*> envp = PointersTo(env);
  struct winsize size = {25, 80, 0, 0};
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    execve(argv[0], const_cast<char**>(argv), envp.data());
    _exit(127);
  }
  if (master_ >= 0) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

StandInSession::~StandInSession() {
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void StandInSession::SetUtf8(bool utf8) {
  utf8_ = utf8;
  screen_.SetCharset(utf8 ? Charset::Utf8 : Charset::SingleByte);
}

// One read of the program's output, as the emulator reads it.
void StandInSession::Take(std::string_view bytes) {
  std::string shown;
  bool switch_after = false, to_utf8 = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.substr(i, 2) != "\x1b%" || i + 2 >= bytes.size()) {
      shown += bytes[i];
      continue;
    }
    const char final_byte = bytes[i + 2];
    switch (stand_in_.switches) {
      case CharsetSwitch::AtOnce:
        screen_.Feed(shown);
        shown.clear();
        SetUtf8(final_byte == 'G');
        i += 2;
        break;
      case CharsetSwitch::ForLaterReads:
        switch_after = true;
        to_utf8 = true;  // its ESC % @ selects the locale's set, UTF-8 here
        i += 2;
        break;
      case CharsetSwitch::IgnoredEatsByte: i += 3; break;
      case CharsetSwitch::IgnoredPrintsByte:
        shown += final_byte;
        i += 2;
        break;
    }
  }
  screen_.Feed(shown);
  if (switch_after) SetUtf8(to_utf8);
}

void StandInSession::Pump(int ms) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const Clock::time_point now = Clock::now();
    std::size_t sent = 0;
    while (sent < due_.size() && due_[sent].at <= now) {
      const char c = due_[sent].byte;
      if (write(master_, &c, 1) == 1) answered_ += c;
      ++sent;
    }
    due_.erase(due_.begin(), due_.begin() + static_cast<std::ptrdiff_t>(sent));
    if (now >= end) return;
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
    if (!due_.empty()) {
      wait = std::min<long long>(
          wait, std::chrono::duration_cast<std::chrono::milliseconds>(due_.front().at - now).count() + 1);
    }
    struct pollfd in = {master_, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(std::max<long long>(wait, 0))) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<std::size_t>(n));
      Take(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n == 0 || errno != EAGAIN) {
      // hung up: the program has gone
      const Clock::time_point rest = Clock::now();
      if (rest < end)
        usleep(static_cast<useconds_t>(
            std::min<long long>(10000, std::chrono::duration_cast<std::chrono::microseconds>(end - rest).count())));
    }
  }
}

bool StandInSession::WaitForText(std::string_view text, int timeout_ms) {
  for (int waited = 0; waited <= timeout_ms; waited += 20) {
    for (int row = 1; row <= 25; ++row) {
      if (screen_.RowText(row).find(text) != std::string::npos) return true;
    }
    Pump(20);
  }
  return false;
}

void StandInSession::Type(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t n = write(master_, keys.data(), keys.size());
    if (n <= 0) return;
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

int StandInSession::WaitExit(int timeout_ms) {
  for (int waited = 0; waited <= timeout_ms; waited += 20) {
    int status = 0;
    if (status_ < 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    Pump(20);
    if (status_ >= 0) return status_;
  }
  return -1;
}

std::string StandInSession::ScreenText() const {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += screen_.RowText(row) + "|\n";
  return text;
}

}  // namespace zel::test
