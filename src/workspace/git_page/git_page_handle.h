#pragma once

#include <QPointer>

namespace nubex::workspace::git_page {

class GitPage;

// App-global: the page that receives sign-in callbacks (the Git page).
struct AuthCallbackTarget {
    QPointer<GitPage> page;
};

} // namespace nubex::workspace::git_page
