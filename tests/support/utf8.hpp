// UTF-8 for the tests: written with the program's own encoder, and read
// back leniently, as a terminal reads it, for what a terminal showed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/cp437.hpp"

namespace zel::test {

inline void AppendUtf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, static_cast<std::size_t>(EncodeUtf8(c, bytes)));
}

inline std::string Utf8(char32_t c) {
  std::string out;
  AppendUtf8(out, c);
  return out;
}

// The length of the character that starts with `lead`.
constexpr int Utf8Length(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// The character that starts at `at`, which then moves past it: its length
// from the lead byte, its bits from as many continuation bytes as there are.
inline char32_t NextUtf8(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  const int length = Utf8Length(lead);
  auto c = static_cast<char32_t>(length == 1 ? lead : lead & (0x7F >> length));
  for (int k = 1; k < length && at < text.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  return c;
}

// The length of the character that `bytes` ends in the middle of, 0 when it
// ends on a whole one.
inline std::size_t IncompleteUtf8Tail(std::string_view bytes) {
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace zel::test
