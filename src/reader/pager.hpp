// The article pager: an article page by page under its header bar.
#pragma once

#include "console/console.hpp"
#include "content/article.hpp"

namespace zel {

// Draws one page: its header bar on rows 1 to 3, its items in the page
// window (rows 4 to 25), which it leaves active.
void ShowPage(Console& console, const Page& page);

// Shows article `article` (from 1, in menu order) and returns, with its last
// page on the screen and the page window active, once a key is waiting; the
// key is left unread.
void ShowArticle(Console& console, int article);

}  // namespace zel
