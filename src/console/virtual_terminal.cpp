#include "console/virtual_terminal.hpp"

#include <algorithm>
#include <cstring>

namespace zel {

bool VirtualTerminal::Write(std::string_view bytes) {
  if (fail_write_at != 0 && writes + 1 == fail_write_at) {
    fail_write_at = 0;
    return false;
  }
  ++writes;
  output.append(bytes);
  return true;
}

int VirtualTerminal::Read(char* buffer, int capacity, int timeout_ms) {
  while (!input.empty() && input.front().pause) {
    if (timeout_ms == 0) return 0;
    input.pop_front();
    if (timeout_ms > 0) return 0;
  }
  if (input.empty()) {
    if (timeout_ms >= 0) return 0;
    if (throw_when_exhausted) throw InputExhausted{};
    return -1;
  }
  Input& next = input.front();
  if (next.bytes.empty()) {
    pending_ = next.events;
    input.pop_front();
    return 0;
  }
  const int n = std::min<int>(capacity, static_cast<int>(next.bytes.size()));
  std::memcpy(buffer, next.bytes.data(), static_cast<std::size_t>(n));
  next.bytes.erase(0, static_cast<std::size_t>(n));
  if (next.bytes.empty()) input.pop_front();
  return n;
}

TerminalEvents VirtualTerminal::TakeEvents() {
  const TerminalEvents events = pending_;
  pending_ = {};
  return events;
}

}  // namespace zel
