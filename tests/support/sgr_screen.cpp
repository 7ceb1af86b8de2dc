#include "support/sgr_screen.hpp"

#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

#include "support/utf8.hpp"

namespace zel::test {
namespace {

struct Pen {
  int fg = kDefaultColor;
  int bg = kDefaultColor;
  bool blink = false;
};

// 38/48 ; 5 ; n (an indexed color) or 38/48 ; 2 ; r ; g ; b (RGB) at `at`:
// the color into `color`, and how many parameters it takes after the 38
// or 48 (none, and the color kept, when it is neither).
std::size_t ExtendedColor(const std::vector<int>& params, std::size_t at, int& color) {
  if (at + 2 < params.size() && params[at + 1] == 5) {
    color = params[at + 2] < 16 ? PcFromAnsi(params[at + 2]) : kOtherColor;
    return 2;
  }
  if (at + 4 < params.size() && params[at + 1] == 2) {
    color = kOtherColor;
    return 4;
  }
  return 0;
}

void Apply(Pen& pen, const std::vector<int>& params) {
  for (std::size_t k = 0; k < params.size(); ++k) {
    const int p = params[k];
    if (p == 0) pen = Pen{};
    else if (p == 5) pen.blink = true;
    else if (p == 25) pen.blink = false;
    else if (p >= 30 && p <= 37) pen.fg = PcFromAnsi(p - 30);
    else if (p == 39) pen.fg = kDefaultColor;
    else if (p >= 40 && p <= 47) pen.bg = PcFromAnsi(p - 40);
    else if (p == 49) pen.bg = kDefaultColor;
    else if (p >= 90 && p <= 97) pen.fg = PcFromAnsi(p - 90 + 8);
    else if (p >= 100 && p <= 107) pen.bg = PcFromAnsi(p - 100 + 8);
    else if (p == 38) k += ExtendedColor(params, k, pen.fg);
    else if (p == 48) k += ExtendedColor(params, k, pen.bg);
  }
}

// Reads the control sequence whose parameters start at `at` (just past
// ESC '['), moving `at` past its final byte; true, with its parameters in
// `params`, when it is an SGR.
bool ReadCsi(std::string_view text, std::size_t& at, std::vector<int>& params) {
  const std::size_t start = at;
  while (at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == ';')) ++at;
  const bool sgr = at < text.size() && text[at] == 'm';
  if (sgr) {
    std::string number;
    for (std::size_t i = start; i <= at; ++i) {
      if (text[i] == ';' || text[i] == 'm') {
        params.push_back(number.empty() ? 0 : std::stoi(number));
        number.clear();
      } else {
        number += text[i];
      }
    }
  }
  ++at;
  return sgr;
}

}  // namespace

SeenScreen ReadSgrScreen(std::string_view text, int cols, int rows) {
  SeenScreen seen(cols, rows);
  Pen pen;
  int row = 1, col = 1;
  for (std::size_t i = 0; i < text.size() && row <= rows;) {
    if (text[i] == '\n') {
      ++row;
      col = 1;
      ++i;
    } else if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      i += 2;
      std::vector<int> params;
      if (ReadCsi(text, i, params)) Apply(pen, params);
    } else {
      const char32_t glyph = NextUtf8(text, i);
      if (col <= cols) seen.At(col++, row) = {glyph, pen.fg, pen.bg, pen.blink};
    }
  }
  return seen;
}

}  // namespace zel::test
