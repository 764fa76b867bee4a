#pragma once

// The people column of the Overview's header: the reviewers, each with how their review
// stands, and the assignees, each block with the popover that edits it.

#include <QWidget>

#include <string>
#include <vector>

#include "api/records/pull_requests.h"
#include "workspace/github_pr_page/github_pr_types.h"

namespace nubex::kit {
class Button;
class Label;
class Popover;
class TextInput;
} // namespace nubex::kit

namespace nubex::workspace::github_pr_page {

class PrOverview;

// A reviewer's avatar with the state of their review as a badge over its corner.
class ReviewerChip final : public QWidget {
  public:
    ReviewerChip(const api::GithubPullRequestFilterOptionUser& user, ReviewerStatus state,
                 QWidget* parent = nullptr);
    ReviewerStatus state() const { return state_; }

  private:
    ReviewerStatus state_;
};

// The widest the people column grows: the column beside it keeps the rest of the row.
inline constexpr int PEOPLE_COLUMN_WIDTH = 220;

// The reviewers or assignees block of the people column: a heading with the edit button and
// its popover (current people with remove buttons, a search input, suggestions), then the
// people as avatars, wrapped within the column. Past two rows of avatars, "+N more" opens the
// whole list with every name.
class PeopleBlock final : public QWidget {
  public:
    PeopleBlock(PrOverview& overview, bool reviewers, QWidget* parent = nullptr);
    void sync();
    kit::Popover* popover() const { return popover_; }

  private:
    struct Shown {
        api::GithubPullRequestFilterOptionUser user;
        ReviewerStatus state;
    };
    void sync_chips(const std::vector<Shown>& shown, bool loading);
    void sync_everyone(const std::vector<Shown>& shown);
    // A suggestion or Enter adds a person: the keyboard focus stays in the search input, so
    // several can be added one after the other.
    void add(const std::string& login);

    PrOverview& overview_;
    bool reviewers_;
    kit::Button* edit_;
    kit::Popover* popover_;
    QWidget* content_;
    QWidget* current_;
    QWidget* current_scroll_;
    kit::TextInput* input_;
    QWidget* suggestions_;
    kit::Label* error_;
    QWidget* chips_;
    kit::Button* more_;
    kit::Popover* everyone_popover_;
    QWidget* everyone_;
};

} // namespace nubex::workspace::github_pr_page
