#pragma once

// Row 0 of the Overview: branches, labels, reviewers and assignees, the description with its
// reactions, the checks panel, and the timeline's load state.

#include "api/records/checks.h"
#include "workspace/github_pr_page/overview_cards.h"

class QGridLayout;

namespace nubex::kit {
class FlowLayout;
class LabelChip;
class Popover;
class RadioGroup;
} // namespace nubex::kit

namespace nubex::workspace::github_pr_page {

// The checks' ring: failing, pending and passing arcs by their counts, with a mark in the
// middle when all checks share one state.
class ChecksRing final : public QWidget {
public:
    explicit ChecksRing(QWidget* parent = nullptr);
    void set_summary(const api::GithubPullRequestChecksSummary& summary);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    api::GithubPullRequestChecksSummary summary_;
};

class OverviewHeader final : public OverviewRow {
public:
    OverviewHeader(PrOverview& overview, markdown::MarkdownViewOptions options,
                   QWidget* parent = nullptr);
    void sync(const TimelineEntry* entry, bool first, bool last) override;
    void set_markdown_options(const markdown::MarkdownViewOptions& options) override;

private:
    void sync_chips();
    void sync_checks();

    PrOverview& overview_;
    // branches
    kit::Label* branches_;
    // labels and people
    QWidget* labels_row_;
    kit::Button* labels_edit_;
    kit::Popover* labels_popover_ = nullptr;
    kit::TextInput* label_input_ = nullptr;
    QWidget* label_suggestions_ = nullptr;
    kit::Label* labels_error_;
    QWidget* reviewers_row_;
    QWidget* assignees_row_;
    kit::Label* people_error_;
    kit::TextInput* reviewer_input_;
    kit::TextInput* assignee_input_;
    QWidget* reviewer_suggestions_;
    QWidget* assignee_suggestions_;
    // description
    kit::Button* description_edit_;
    markdown::MarkdownView* description_;
    std::string shown_description_;
    CommentEditor* description_editor_;
    ui::ReactionBar* description_reactions_;
    // checks
    ChecksRing* checks_ring_;
    kit::Label* checks_verdict_;
    kit::Label* checks_counts_;
    kit::Button* checks_toggle_;
    QWidget* checks_rows_;
    // timeline state
    kit::Label* timeline_state_;
};

} // namespace nubex::workspace::github_pr_page
