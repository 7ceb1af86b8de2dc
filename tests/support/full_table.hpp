// Tables of expected values sized by what the content counts (its articles,
// its menu items). A std::array of that size with an entry left out would be
// filled up with empty ones, and a test would then expect files named "-1.ans";
// made through EachOf, a table short or long by one does not compile.
#pragma once

#include <array>
#include <cstddef>

namespace zel::test {

// `table`, which must hold exactly `N` values:
//   constexpr auto kStems = EachOf<kArticles>(std::to_array<std::string_view>({"news", ...}));
template <std::size_t N, typename T, std::size_t M>
consteval std::array<T, N> EachOf(const std::array<T, M>& table) {
  static_assert(M == N, "an expected value for each one the content counts");
  return table;
}

}  // namespace zel::test
