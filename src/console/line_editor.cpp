// ReadLine: one edited line from the keyboard, echoed at the cursor and
// then thrown away.
#include <algorithm>

#include "console/console.hpp"

namespace zel {
namespace {

constexpr KeyCode kCtrlA = 1, kCtrlD = 4, kCtrlF = 6, kBackspace = 8, kEnter = 13,
                  kCtrlS = 19, kEsc = 27;

void Echo(Console& c, std::uint8_t byte) {
  const char ch = static_cast<char>(byte);
  WriteText(c, std::string_view(&ch, 1));
}

void EraseOne(Console& c) {
  if (c.line.length == 0) return;
  --c.line.length;
  WriteText(c, "\b \b");
}

void RestoreOne(Console& c) {
  if (c.line.length >= c.line.held) return;
  Echo(c, c.line.chars[c.line.length++]);
}

}  // namespace

void ReadLine(Console& c) {
  LineBuffer& line = c.line;
  line.length = 0;
  for (;;) {
    const KeyCode code = ReadKeyCodeAt(c, WaitSite::ReadLine);
    switch (code) {
      case 0:  // an extended key: its second code is ignored too
        ReadKeyCodeAt(c, WaitSite::ReadLine);
        break;
      case kEnter:
        line.held = line.length;
        EndLine(c);
        return;
      case kBackspace:
      case kCtrlS:
        EraseOne(c);
        break;
      case kEsc:
      case kCtrlA:
        while (line.length > 0) EraseOne(c);
        break;
      case kCtrlD:
        RestoreOne(c);
        break;
      case kCtrlF:
        while (line.length < line.held) RestoreOne(c);
        break;
      default:
        if (code < 32 || line.length == kLineCapacity) break;
        line.chars[line.length++] = code;
        line.held = std::max(line.held, line.length);
        Echo(c, code);
    }
  }
}

}  // namespace zel
