#pragma once

// Row 0 of the Overview: who opened the pull request where and when, its size, branches and
// labels, and beside them its reviewers (with how each stands) and assignees; then the
// description with its reactions, the status box, and the timeline's load state.

#include "workspace/github_pr_page/overview/overview_cards.h"

class QHBoxLayout;

namespace nubex::kit {
class Avatar;
class ElidedLabel;
class Popover;
} // namespace nubex::kit

namespace nubex::workspace::github_pr_page {

class OverviewStatusBox;
class PeopleBlock;

class OverviewHeader final : public OverviewRow {
  public:
    OverviewHeader(PrOverview& overview, markdown::MarkdownViewOptions options,
                   QWidget* parent = nullptr);
    void sync(const TimelineEntry* entry, bool first, bool last) override;
    void set_markdown_options(const markdown::MarkdownViewOptions& options) override;
    // Gives the keyboard to the description's editor when it is open; false when it is not.
    bool focus_description_editor();

  private:
    void sync_meta();
    void sync_labels();

    PrOverview& overview_;
    // author, dates and size
    kit::Avatar* author_avatar_;
    kit::Label* author_;
    kit::Button* repository_;
    kit::Label* created_;
    kit::Label* updated_;
    kit::ElidedLabel* additions_;
    kit::ElidedLabel* deletions_;
    QWidget* merged_label_;
    kit::Label* merged_;
    // branches
    kit::ElidedLabel* source_;
    kit::ElidedLabel* target_;
    // labels
    QWidget* labels_skeleton_;
    QWidget* labels_row_;
    kit::Button* labels_edit_;
    kit::Popover* labels_popover_ = nullptr;
    QWidget* labels_content_ = nullptr;
    // The popover's chips, each with its remove button.
    QWidget* label_chips_ = nullptr;
    kit::TextInput* label_input_ = nullptr;
    QWidget* label_suggestions_ = nullptr;
    kit::Label* labels_error_;
    kit::Label* labels_popover_error_;
    kit::Label* label_options_error_;
    // people
    PeopleBlock* reviewers_;
    PeopleBlock* assignees_;
    kit::Label* user_options_error_;
    kit::Label* people_error_;
    // description
    kit::Button* description_edit_;
    CardFrame* description_view_;
    markdown::MarkdownView* description_;
    std::string shown_description_;
    CommentEditor* description_editor_;
    bool description_focus_pending_ = false;
    ui::ReactionBar* description_reactions_;
    // status and timeline state
    OverviewStatusBox* status_;
    // The timeline's load state under everything: the failed loads' lines in the danger colour,
    // then, while the timeline is empty, the spinning "Loading timeline..." or the empty text.
    kit::Label* timeline_errors_;
    QWidget* timeline_loading_;
    kit::Label* timeline_empty_;
};

} // namespace nubex::workspace::github_pr_page
