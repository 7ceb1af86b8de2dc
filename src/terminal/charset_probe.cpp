#include "terminal/charset_probe.hpp"

#include <cstring>

namespace zel {

Report ReadReport(std::string_view bytes) {
  if (bytes.substr(0, 2) != "\x1b[") return {};
  int numbers[2] = {0, 0};
  int index = 0;
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c >= '0' && c <= '9' && numbers[index] < 1000) {
      numbers[index] = numbers[index] * 10 + (c - '0');
    } else if (c == ';' && index == 0) {
      index = 1;
    } else if (c == 'R' && index == 1 && numbers[0] > 1) {
      return {numbers[1], i + 1};
    } else {
      return {};
    }
  }
  return {};
}

int TakeReport(char* read, std::size_t& length) {
  for (std::size_t i = 0; i < length; ++i) {
    const Report report = ReadReport(std::string_view(read + i, length - i));
    if (report.column == 0) continue;
    std::memmove(read + i, read + i + report.length, length - i - report.length);
    length -= report.length;
    return report.column;
  }
  return 0;
}

}  // namespace zel
