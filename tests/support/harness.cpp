#include "support/harness.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

namespace zel::test {

std::string Which(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

bool WaitUntil(const std::function<bool()>& done, int timeout_ms, int every_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(every_ms));
  }
}

bool WaitEnded(pid_t pid, int timeout_ms, long* cpu_ms) {
  return WaitUntil(
      [&] {
        const char state = ProcState(pid);
        if (state == '?') return true;
        if (cpu_ms != nullptr) *cpu_ms = std::max(*cpu_ms, CpuMs(pid));
        return state == 'Z';
      },
      timeout_ms, 2);
}

bool WaitStopped(pid_t pid, int timeout_ms) {
  return WaitUntil([&] { return ProcState(pid) == 'T'; }, timeout_ms, 2);
}

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void Figure(const std::string& name, const std::string& value) {
  std::printf("[ figure   ] %s: %s\n", name.c_str(), value.c_str());
  ::testing::Test::RecordProperty(name, value);
}

TempDir::TempDir(std::string_view name) {
  std::string pattern = "/tmp/";
  pattern.append(name).append("-XXXXXX");
  if (mkdtemp(pattern.data()) != nullptr) path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

}  // namespace zel::test
