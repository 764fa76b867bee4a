#pragma once

#include <string>

#include <QPointer>

#include "framework/model.h"

namespace nubex::workspace {

// A page of the workspace as the root view sees it: it refreshes, may be loading, and names
// itself for element ids. Pages that are not built yet are plain instances of this class.
class Page : public fw::Model {
    Q_OBJECT
public:
    explicit Page(std::string id, QObject* parent = nullptr);

    // "git", "git-config", "github", "github-repo", "github-pr", "settings", "about".
    const std::string& id() const { return id_; }

    virtual void refresh() {}
    virtual bool is_refreshing() const { return false; }

private:
    std::string id_;
};

// App-global weak handles through which other parts reach the live pages.
struct GitPageHandle {
    QPointer<Page> page;
};
struct GithubPageHandle {
    QPointer<Page> page;
};
struct GithubRepoPageHandle {
    QPointer<Page> page;
};
struct GithubPrDetailsPageHandle {
    QPointer<Page> page;
};

} // namespace nubex::workspace
