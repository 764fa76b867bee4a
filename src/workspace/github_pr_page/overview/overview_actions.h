#pragma once

// The merge and review triggers of the pull-request page's header with their popovers. They
// mirror the Overview's merge and review forms and forward input to them; the page's header
// holds them in its right-hand group.

#include <QWidget>

namespace nubex::kit {
class Button;
class Label;
class Popover;
class RadioGroup;
class TextInput;
} // namespace nubex::kit

namespace nubex::workspace::github_pr_page {

class PrOverview;

class OverviewActions final : public QWidget {
  public:
    explicit OverviewActions(PrOverview& overview, QWidget* parent = nullptr);

  private:
    void build_merge_popover();
    void build_review_popover();
    void sync();
    void sync_merge();
    void sync_review();

    PrOverview& overview_;
    kit::Button* merge_button_;
    kit::Popover* merge_popover_ = nullptr;
    kit::RadioGroup* merge_methods_ = nullptr;
    kit::Label* merge_hint_ = nullptr;
    kit::Label* fields_hint_ = nullptr;
    kit::TextInput* merge_title_ = nullptr;
    kit::TextInput* merge_message_ = nullptr;
    QWidget* checking_ = nullptr;
    kit::Label* merge_text_ = nullptr;
    kit::Button* merge_submit_ = nullptr;
    kit::Button* merge_cancel_ = nullptr;
    kit::Button* review_button_;
    kit::Popover* review_popover_ = nullptr;
    kit::RadioGroup* review_decisions_ = nullptr;
    kit::TextInput* review_body_ = nullptr;
    kit::Label* review_text_ = nullptr;
    kit::Button* review_submit_ = nullptr;
    kit::Button* review_cancel_ = nullptr;
};

} // namespace nubex::workspace::github_pr_page
