#include "support/processes.hpp"

#include "support/environment.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace zel::test {
namespace {

using Clock = std::chrono::steady_clock;

// Our environment with `changes` put in, and without the variables that
// would tie a child to a tmux or screen we may run inside.
std::vector<std::string> Environment(const std::vector<std::string>& changes) {
  return EnvironmentWith(Joined({"TMUX", "TMUX_PANE", "STY", "WINDOW"}, changes));
}

}  // namespace

bool Child::Start(std::vector<std::string> argv, const std::vector<std::string>& env_changes, int output_fd,
                  const std::string& log) {
  std::vector<std::string> env = Environment(env_changes);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (output_fd >= 0) posix_spawn_file_actions_adddup2(&actions, output_fd, 3);
  const int error =
      posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, PointersTo(argv).data(), PointersTo(env).data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) pid = -1;
  return error == 0;
}

bool Child::Running() {
  if (pid <= 0) return false;
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == 0) return true;
  pid = -1;
  return false;
}

void Child::Stop() {
  if (!Running()) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100 && Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (Running()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid = -1;
}

Result Run(std::vector<std::string> argv, const std::vector<std::string>& env_changes, int timeout_ms) {
  Result result;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  std::vector<std::string> env = Environment(env_changes);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  pid_t pid = -1;
  const int error =
      posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, PointersTo(argv).data(), PointersTo(env).data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (error != 0) {
    close(out[0]);
    result.out = argv[0] + ": " + std::strerror(error);
    return result;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{out[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) && Clock::now() < deadline ? WEXITSTATUS(status) : -1;
  return result;
}

std::string VersionOf(std::vector<std::string> argv) {
  const std::string out = Run(std::move(argv)).out;
  return out.substr(0, out.find('\n'));
}

}  // namespace zel::test
