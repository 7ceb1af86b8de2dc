// Compiled by full_table_test.cmake twice: as it stands, and with
// ZEL_SHORT_TABLE, a table of expected values with an article left out,
// which must not compile.
#include <cstddef>
#include <string_view>

#include "support/full_table.hpp"

namespace zel::test {

constexpr std::size_t kArticlesHere = 3;  // as the content might count them
#ifdef ZEL_SHORT_TABLE
constexpr auto kStems = EachOf<kArticlesHere>(std::to_array<std::string_view>({"news", "internet"}));
#else
constexpr auto kStems = EachOf<kArticlesHere>(std::to_array<std::string_view>({"news", "internet", "callback"}));
#endif
static_assert(kStems.back() == "callback");

}  // namespace zel::test
