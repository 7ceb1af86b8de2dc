#include "terminal/virtual_terminal.hpp"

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

// Waits out the pauses at the front of the input, within the `left_ms` of
// the wait (-1: without limit), which it counts down; false when the time
// ran out before they ended.
bool VirtualTerminal::PassPauses(int& left_ms) {
  while (!input.empty() && input.front().pause_ms > 0) {
    if (left_ms == 0) return false;
    int& pause = input.front().pause_ms;
    const int waited = left_ms < 0 ? pause : std::min(pause, left_ms);
    clock_ms += waited;
    pause -= waited;
    if (left_ms > 0) left_ms -= waited;
    if (pause > 0) return false;  // the time ran out inside the pause
    input.pop_front();
  }
  return true;
}

int VirtualTerminal::Read(char* buffer, int capacity, int timeout_ms) {
  // The next burst is typed after this one was read: a look right after a
  // read that took a burst's last bytes finds nothing.
  const bool burst_read = burst_ended_;
  burst_ended_ = false;
  if (burst_read && timeout_ms == 0) return 0;
  int left = timeout_ms;  // of the wait; -1: without limit
  if (!PassPauses(left)) return 0;
  if (input.empty()) {
    if (timeout_ms >= 0) {
      clock_ms += left;  // nothing more comes: the wait runs out
      return 0;
    }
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
  if (next.bytes.empty()) {
    input.pop_front();
    burst_ended_ = true;
  }
  return n;
}

TerminalEvents VirtualTerminal::TakeEvents() {
  const TerminalEvents events = pending_;
  pending_ = {};
  return events;
}

}  // namespace zel
