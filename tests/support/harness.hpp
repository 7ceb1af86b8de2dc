// The small parts the end-to-end tests share besides the terminal: files,
// a directory of their own, programs on $PATH, waiting for a condition,
// and the figures they report.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "support/proc.hpp"  // ReadFile, ProcState

namespace zel::test {

using Clock = std::chrono::steady_clock;

// `name` found in $PATH; "" when it is not there.
std::string Which(const std::string& name);
// Waits until `done` holds, looking every `every_ms`; false at `timeout_ms`.
bool WaitUntil(const std::function<bool()>& done, int timeout_ms, int every_ms = 40);
// Waits until `pid` has ended (a zombie not yet reaped) or is gone. With
// `cpu_ms`, the CPU time it had when last seen: a process reaped by a parent
// of its own takes its figures with it.
bool WaitEnded(pid_t pid, int timeout_ms, long* cpu_ms = nullptr);
// Waits until `pid` is stopped (by a job control signal).
bool WaitStopped(pid_t pid, int timeout_ms = 5000);
double SecondsSince(Clock::time_point start);
// A figure for the report: printed, and kept in the test's XML output.
void Figure(const std::string& name, const std::string& value);

// A fresh directory /tmp/<name>-XXXXXX, removed with its contents at the
// end; `path` is "" when it could not be made.
struct TempDir {
  std::string path;
  explicit TempDir(std::string_view name);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

}  // namespace zel::test
