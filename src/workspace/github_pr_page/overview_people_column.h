#pragma once

// The people column of the Overview's header: the reviewers, each with how their review
// stands, and the assignees, each block with the popover that edits it.

#include <QWidget>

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

// The reviewers or assignees block of the people column: a heading with the edit button and
// its popover (current people with remove buttons, a search input, suggestions), then the
// people as avatars.
class PeopleBlock final : public QWidget {
public:
    PeopleBlock(PrOverview& overview, bool reviewers, QWidget* parent = nullptr);
    void sync();
    kit::Popover* popover() const { return popover_; }

private:
    PrOverview& overview_;
    bool reviewers_;
    kit::Button* edit_;
    kit::Popover* popover_;
    QWidget* current_;
    kit::TextInput* input_;
    QWidget* suggestions_;
    kit::Label* error_;
    QWidget* chips_;
};

} // namespace nubex::workspace::github_pr_page
