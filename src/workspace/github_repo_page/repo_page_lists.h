#pragma once

// The repository page's issue and pull-request lists: their loads, filters, pages and counts.
// The page calls these at fixed points of its lifecycle; everything about the lists themselves
// lives here and in the lists' own files, apart from the page's lifecycle.

#include <cstdint>
#include <string>
#include <vector>

#include <QObject>

namespace nubex::workspace::github_repo_page {

class GithubRepoPage;

class RepoPageLists final : public QObject {
    Q_OBJECT
public:
    explicit RepoPageLists(GithubRepoPage& page, QObject* parent = nullptr);
    ~RepoPageLists() override;

    // The page was pointed at another repository: filters, pages, totals and rows start over
    // (the issue filters, sort and state tab stay).
    void reset_for_repository();
    // After the repository's details request started: the pull requests, the filter
    // suggestions and the issues load.
    void load_for_repository();
    void load_pull_requests();
    void load_issues();
    // The Issues tab was shown: loads the filter suggestions when none are held yet.
    void on_issues_tab_shown();
    // A branch list arrived: the base-branch choices follow it.
    void set_branch_names(const std::vector<std::string>& names);

    bool pull_requests_loading() const;
    bool issues_loading() const;
    // The counts of the page's tab bar.
    std::uint64_t pull_request_count() const;
    std::uint64_t issue_count() const;

private:
    GithubRepoPage& page_;
};

} // namespace nubex::workspace::github_repo_page
