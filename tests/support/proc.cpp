#include "support/proc.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace zel::test {
namespace {

std::string ProcFile(pid_t pid, const char* name) { return ReadFile("/proc/" + std::to_string(pid) + "/" + name); }

// Fields 3 on of /proc/<pid>/stat: those after the command name, which is
// in parentheses and may hold blanks and parentheses of its own.
std::vector<std::string> StatFields(pid_t pid) {
  const std::string text = ProcFile(pid, "stat");
  const std::size_t close = text.rfind(')');
  std::vector<std::string> fields;
  if (close == std::string::npos) return fields;
  std::istringstream in(text.substr(close + 1));
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

// Fields `first` and `first` + 1, clock ticks, as ms; -1 once gone.
long TicksMs(pid_t pid, int first) {
  const std::vector<std::string> fields = StatFields(pid);
  const std::size_t at = static_cast<std::size_t>(first - 3);
  if (fields.size() < at + 2) return -1;
  const long ticks = std::stol(fields[at]) + std::stol(fields[at + 1]);
  return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

}  // namespace

// With read(2), not a stream: a /proc file of a process that ends while it
// is read fails with ESRCH, which a stream's buffer throws for.
std::string ReadFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) text.clear();
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

std::string StatField(pid_t pid, int n) {
  const std::vector<std::string> fields = StatFields(pid);
  const std::size_t at = static_cast<std::size_t>(n - 3);
  return n >= 3 && at < fields.size() ? fields[at] : "";
}

char ProcState(pid_t pid) {
  const std::string state = StatField(pid, 3);
  return state.empty() ? '?' : state[0];
}

long CpuMs(pid_t pid) { return TicksMs(pid, 14); }
long ReapedCpuMs(pid_t pid) { return TicksMs(pid, 16); }

long ProcField(const std::string& text, std::string_view name) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line = std::string_view(text).substr(at, end == std::string::npos ? end : end - at);
    if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == ':') {
      return std::atol(std::string(line.substr(name.size() + 1)).c_str());
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return -1;
}

long StatusField(pid_t pid, std::string_view name) { return ProcField(ProcFile(pid, "status"), name); }

}  // namespace zel::test
