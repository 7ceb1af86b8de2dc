// The article pager: an article page by page under its header bar.
#pragma once

#include "console/console.hpp"

namespace zel {

// Shows article `number` (1 to 3) and returns, with its last page on the
// screen and the page window active, once a key is waiting; the key is
// left unread.
void ShowArticle(Console& console, int number);

}  // namespace zel
