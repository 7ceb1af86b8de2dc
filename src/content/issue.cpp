#include "content/issue.hpp"

#include "content/articles.hpp"

namespace zel {

const Issue TheIssue = {
    TitleLogo,
    TitleBarText,
    MenuBarSegments,
    {&NewsArticle, &InternetArticle, &CallBackArticle},
};

}  // namespace zel
