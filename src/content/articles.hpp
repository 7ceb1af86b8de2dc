// The articles in menu order: each article's record from its own
// file. A new article is a file like these and its line here; the menu bar,
// its states, the exports' files, the spoken words and the walkthrough follow
// from the list.
#pragma once

#include <array>

#include "content/article.hpp"
#include "content/callback.hpp"
#include "content/internet.hpp"
#include "content/news.hpp"

namespace zel {

inline constexpr std::array kArticleRecords = {
    news::kArticle,
    internet::kArticle,
    callback::kArticle,
};

}  // namespace zel
