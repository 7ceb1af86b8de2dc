#include "virtual_console.hpp"

#include "console_fixture.hpp"

namespace zel::test {

picture::Shot VirtualConsoleAfter(std::string_view keys) {
  // A terminal in zel's modes marks a break as 0xFF 0 0, so a typed 0xFF
  // reaches zel doubled; the virtual terminal hands keys over as they are.
  std::string marked;
  for (const char c : keys) marked.append(c == '\xff' ? 2 : 1, c);
  const picture::Stroke typed[] = {{picture::Stroke::Text, marked}};
  return picture::RunReaderWith(typed);
}

picture::Shot VirtualConsoleAfter(std::span<const picture::Stroke> keys) { return picture::RunReaderWith(keys); }

std::string KeyBytes(const picture::Stroke& key) {
  switch (key.kind) {
    case picture::Stroke::Right: return std::string(kRightArrowBytes);
    case picture::Stroke::Left: return std::string(kLeftArrowBytes);
    case picture::Stroke::Enter: return std::string(kEnterBytes);
    case picture::Stroke::Esc: return "\x1b";
    case picture::Stroke::Text: return std::string(key.text);
  }
  return {};
}

std::string KeyBytes(std::span<const picture::Stroke> keys) {
  std::string bytes;
  for (const picture::Stroke& key : keys) bytes += KeyBytes(key);
  return bytes;
}

}  // namespace zel::test
