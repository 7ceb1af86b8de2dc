// Other programs run from a test: a short command to its end, and a
// program left running in the background.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zel::test {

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

// The first line a command prints, for the record of what was tested.
std::string VersionOf(std::vector<std::string> argv);

}  // namespace zel::test
