// The three articles, in menu order.
#pragma once

#include "viewer/article.hpp"

namespace zel {

extern const Article NewsArticle;      // "News"
extern const Article InternetArticle;  // "Hacking Internet"
extern const Article CallBackArticle;  // "Beating CallBack"

}  // namespace zel
