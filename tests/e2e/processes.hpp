// Other programs run from a test: a short command to its end, a program
// left running in the background, and the waiting around them.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace zel::e2e {

// A program started in the background; ended (SIGTERM, then SIGKILL) and
// reaped with its object.
struct Child {
  pid_t pid = -1;
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Stop(); }

  // Our environment with `env_changes` ("NAME=value") put in; `output_fd`
  // becomes the child's fd 3 when >= 0; stdout and stderr go to `log`.
  bool Start(std::vector<std::string> argv, const std::vector<std::string>& env_changes, int output_fd = -1,
             const std::string& log = "/dev/null");
  bool Running();
  void Stop();
};

struct Result {
  int status = -1;  // exit status; -1 when it could not run or ran over its time
  std::string out;  // standard output, standard error after it
};

// Runs a short command to its end, killing it after `timeout_ms`.
Result Run(std::vector<std::string> argv, const std::vector<std::string>& env_changes = {}, int timeout_ms = 10000);

// The program's path in $PATH, or "".
std::string Which(const std::string& name);
// The first line a command prints, for the record of what was tested.
std::string VersionOf(std::vector<std::string> argv);

// Polls `done` every `every_ms` until it holds; false if it still does not at `timeout_ms`.
bool WaitUntil(const std::function<bool()>& done, int timeout_ms, int every_ms = 40);

std::string ReadFile(const std::string& path);

// A fresh directory, removed with its contents at the end; `path` is empty
// when none could be made.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

}  // namespace zel::e2e
