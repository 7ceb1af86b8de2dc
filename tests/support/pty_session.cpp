#include "support/pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if __has_include(<sys/pidfd.h>)
extern "C" {  // glibc 2.36's header declares pidfd_open without C linkage for C++
#include <sys/pidfd.h>
}
#else
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "support/environment.hpp"

namespace zel::test {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, never negative.
int MsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

Clock::time_point After(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

[[noreturn]] void Fail(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

// `fd` moved above stdin/stdout/stderr with FD_CLOEXEC set: the child's
// dup2 onto 0-2 then cannot collide with it, and no other program inherits it.
int MoveAboveStdio(int fd) {
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int saved = errno;
  close(fd);
  errno = saved;
  return moved;
}

// The child's start: a session of its own whose controlling terminal is
// the slave (opened by name once the new session leads), stdin, stdout and
// stderr on it, signals as after a fresh login. posix_spawn, not fork: a
// fork copies the whole of this process's memory map, which in a program
// that runs many sessions from as many threads costs tens of milliseconds.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  explicit SpawnSetup(const char* slave_path) {
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, slave_path, O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

// A pidfd for `pid`, readable once it has exited; -1 where the kernel has
// none (before Linux 5.3).
int OpenPidfd(pid_t pid) {
#if __has_include(<sys/pidfd.h>)
  return pidfd_open(pid, 0);
#elif defined(SYS_pidfd_open)
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace

void PtySession::Fd::Close() {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::optional<std::string> FindProgram(std::string_view built_path, const char* override_variable) {
  const char* chosen = override_variable != nullptr ? std::getenv(override_variable) : nullptr;
  std::string path = chosen != nullptr && *chosen != '\0' ? std::string(chosen) : std::string(built_path);
  struct stat info = {};
  if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0) {
    return std::nullopt;
  }
  return path;
}

std::string FormatModes(const termios& modes) {
  char field[16];
  std::snprintf(field, sizeof field, "%x", modes.c_iflag);
  std::string text = field;
  for (const tcflag_t flags : {modes.c_oflag, modes.c_cflag, modes.c_lflag}) {
    std::snprintf(field, sizeof field, ":%x", flags);
    text += field;
  }
  for (const cc_t c : modes.c_cc) {
    std::snprintf(field, sizeof field, ":%x", c);
    text += field;
  }
  return text;
}

PtySession::PtySession(std::string path, std::vector<std::string> args, PtyOptions options)
    : vt_(options.cols, options.rows) {
  args.insert(args.begin(), path);
  Start(path, args, options);
}

std::unique_ptr<PtySession> PtySession::Shell(std::string command, PtyOptions options) {
  return std::make_unique<PtySession>("/bin/sh", std::vector<std::string>{"-c", std::move(command)},
                                      std::move(options));
}

void PtySession::Start(const std::string& path, const std::vector<std::string>& args, const PtyOptions& options) {
  // Answers to DA, DSR and the like go back to the program like typed input,
  // at once or as the options hold them back.
  if (options.answers) {
    vt_.OnReply([this, eight_bits = options.answers_in_8_bits, delay = options.answer_delay_ms,
                 gap = options.answer_byte_gap_ms](std::string_view reply) {
      std::string bytes;
      for (std::size_t i = 0; i < reply.size(); ++i) {
        const bool csi = eight_bits && reply.substr(i, 2) == "\x1b[";
        bytes += csi ? '\x9b' : reply[i];
        if (csi) ++i;
      }
      if (delay == 0 && gap == 0) {
        to_master_ += bytes;
        return;
      }
      Clock::time_point at = After(delay);
      for (const char c : bytes) {
        due_.push_back({at, c});
        at += std::chrono::milliseconds(gap);
      }
    });
  }
  vt_.SetCharset(options.charset);
  if (options.switching) vt_.SetSwitching(*options.switching);
  vt_.Feed(options.shown_before);

  winsize size{};
  size.ws_col = static_cast<unsigned short>(options.cols);
  size.ws_row = static_cast<unsigned short>(options.rows);
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, options.modes ? &*options.modes : nullptr, &size) != 0) Fail("openpty");
  master_.Reset(MoveAboveStdio(master));
  slave_.Reset(MoveAboveStdio(slave));
  if (master_.fd < 0 || slave_.fd < 0) Fail("moving the pty's fds");
  if (fcntl(master_.fd, F_SETFL, fcntl(master_.fd, F_GETFL) | O_NONBLOCK) != 0) Fail("O_NONBLOCK");
  modes_at_start_ = Modes();

  std::vector<std::string> argv_strings = args;
  std::vector<std::string> env_strings = EnvironmentWith(Joined(kPtyTerminal, options.environment));
  const std::vector<char*> argv = PointersTo(argv_strings);
  const std::vector<char*> envp = PointersTo(env_strings);

  char slave_path[64];
  if (ptsname_r(master_.fd, slave_path, sizeof slave_path) != 0) Fail("ptsname_r");
  const SpawnSetup setup(slave_path);
  const int error = posix_spawnp(&pid_, path.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
  if (error != 0) {
    pid_ = -1;
    exit_status_ = 127;
    errno = error;
    Fail("exec " + path);
  }
  // -1 where the kernel lacks pidfds: WaitExit then looks every 10 ms.
  pidfd_.Reset(OpenPidfd(pid_));
}

PtySession::~PtySession() {
  if (pid_ > 0 && !TryReap()) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

bool PtySession::TryReap() {
  if (exit_status_) return true;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  if (r < 0) {
    exit_status_ = -1;  // reaped elsewhere
  } else if (WIFSIGNALED(status)) {
    exit_status_ = 128 + WTERMSIG(status);
  } else {
    exit_status_ = WEXITSTATUS(status);
  }
  pidfd_.Close();
  return true;
}

size_t PtySession::ReadAvailable() {
  size_t total = 0;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master_.fd, buffer, sizeof buffer);
    if (n > 0) {
      ++read_chunks_;
      output_.append(buffer, static_cast<size_t>(n));
      vt_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
      total += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EAGAIN: all taken. EIO: no slave left, which our own slave fd prevents.
    }
  }
  WriteQueued();
  return total;
}

void PtySession::WriteQueued() {
  size_t written = 0;
  while (written < to_master_.size()) {
    const ssize_t n = write(master_.fd, to_master_.data() + written, to_master_.size() - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EAGAIN: the rest waits for POLLOUT
    }
  }
  to_master_.erase(0, written);
}

int PtySession::ReleaseAnswers(int timeout_ms) {
  const Clock::time_point now = Clock::now();
  std::size_t due = 0;
  while (due < due_.size() && due_[due].at <= now) to_master_ += due_[due++].byte;
  due_.erase(due_.begin(), due_.begin() + static_cast<std::ptrdiff_t>(due));
  if (due > 0) WriteQueued();
  if (due_.empty()) return timeout_ms;
  const int next = MsLeft(due_.front().at) + 1;
  return timeout_ms < 0 ? next : std::min(timeout_ms, next);
}

// One poll(): reads all output there is and writes what the master takes,
// the answers held back once they are due. With `watch_exit` it also wakes
// when the program exits.
size_t PtySession::Exchange(int timeout_ms, bool watch_exit) {
  timeout_ms = ReleaseAnswers(timeout_ms);
  pollfd fds[2];
  nfds_t count = 0;
  if (master_.fd >= 0) {
    fds[count++] = {master_.fd, static_cast<short>(POLLIN | (to_master_.empty() ? 0 : POLLOUT)), 0};
  }
  if (watch_exit && pidfd_.fd >= 0) fds[count++] = {pidfd_.fd, POLLIN, 0};
  if (watch_exit && pidfd_.fd < 0) timeout_ms = std::min(timeout_ms, 10);
  const int ready = poll(fds, count, timeout_ms);
  ReleaseAnswers(0);
  if (ready <= 0 || master_.fd < 0) return 0;
  if ((fds[0].revents & POLLOUT) != 0) WriteQueued();
  return (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 ? ReadAvailable() : 0;
}

bool PtySession::Send(std::string_view bytes, int timeout_ms) {
  if (master_.fd < 0) return false;
  to_master_.append(bytes);
  WriteQueued();
  const auto deadline = After(timeout_ms);
  while (!to_master_.empty()) {
    if (MsLeft(deadline) == 0) return false;  // the rest goes out with later pumps
    Exchange(MsLeft(deadline), false);
  }
  return true;
}

size_t PtySession::Pump(int timeout_ms) {
  if (master_.fd < 0) return 0;
  const auto deadline = After(timeout_ms);
  size_t got = 0;
  do {
    got += Exchange(MsLeft(deadline), false);
  } while (got == 0 && MsLeft(deadline) > 0);
  return got;
}

bool PtySession::Settle(int quiet_ms, int timeout_ms) {
  const auto deadline = After(timeout_ms);
  for (;;) {
    if (master_.fd < 0) return true;
    const int wait = std::min(quiet_ms, MsLeft(deadline));
    if (Pump(wait) == 0) return wait == quiet_ms;
  }
}

bool PtySession::WaitFor(const Predicate& done, int timeout_ms) {
  const auto deadline = After(timeout_ms);
  for (;;) {
    if (done(*this)) return true;
    if (master_.fd < 0 || MsLeft(deadline) == 0) return false;
    Pump(MsLeft(deadline));
  }
}

bool PtySession::WaitForText(std::string_view text, int timeout_ms) {
  return WaitFor(
      [text](const PtySession& s) {
        for (int row = 1; row <= s.Rows(); ++row) {
          if (s.RowText(row).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout_ms);
}

std::optional<int> PtySession::WaitExit(int timeout_ms) {
  const auto deadline = After(timeout_ms);
  while (!TryReap()) {
    if (MsLeft(deadline) == 0) return std::nullopt;
    Exchange(MsLeft(deadline), true);
  }
  // A non-blocking read on the master first flushes what the kernel still
  // holds for it, so this takes everything the program wrote.
  if (master_.fd >= 0) ReadAvailable();
  return exit_status_;
}

void PtySession::Signal(int sig) {
  if (pid_ > 0 && !exit_status_) kill(pid_, sig);  // an unreaped zombie keeps its pid
}

void PtySession::Resize(int cols, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(cols);
  size.ws_row = static_cast<unsigned short>(rows);
  if (master_.fd >= 0 && ioctl(master_.fd, TIOCSWINSZ, &size) != 0) Fail("TIOCSWINSZ");
  vt_.Resize(cols, rows);
}

void PtySession::CloseMaster() {
  master_.Close();
  slave_.Close();
  to_master_.clear();
}

bool PtySession::WriteAfter(std::string_view bytes) {
  if (slave_.fd < 0 || write(slave_.fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    return false;
  }
  Settle(50);
  return true;
}

std::optional<termios> PtySession::Termios() const {
  termios modes{};
  if (master_.fd < 0 || tcgetattr(master_.fd, &modes) != 0) return std::nullopt;
  return modes;
}

std::string PtySession::Modes() const {
  const std::optional<termios> modes = Termios();
  return modes ? FormatModes(*modes) : std::string();
}

std::string PtySession::ScreenText() const {
  std::string text;
  for (int row = 1; row <= Rows(); ++row) text += RowText(row) + "|\n";
  return text;
}

SecondPty::SecondPty() {
  winsize size{};
  size.ws_col = kScreenWidth;
  size.ws_row = kScreenHeight;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return;
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  slave_path = ptsname(master);
}

SecondPty::~SecondPty() {
  Close(master);
  Close(slave);
}

void SecondPty::Close(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

bool SecondPty::Type(std::string_view bytes, int fd) {
  return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::string SecondPty::Drain(int quiet_ms) const {
  std::string out;
  char buffer[4096];
  for (;;) {
    pollfd in{master, POLLIN, 0};
    if (poll(&in, 1, quiet_ms) <= 0) return out;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace zel::test
