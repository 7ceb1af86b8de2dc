// Compiled by full_table_test.cmake twice: as it stands, and with
// ZEL_SHORT_TABLE, a table of expected values with an article left out,
// which must not compile.
#include <string_view>

#include "content/issue.hpp"
#include "support/full_table.hpp"

namespace zel::test {

#ifdef ZEL_SHORT_TABLE
constexpr auto kStems = EachOf<kArticles>(std::to_array<std::string_view>({"news", "internet"}));
#else
constexpr auto kStems = EachOf<kArticles>(std::to_array<std::string_view>({"news", "internet", "callback"}));
#endif
static_assert(kStems.back() == kArticleRecords.back().stem);

}  // namespace zel::test
