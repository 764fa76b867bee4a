#pragma once

// The Overview tab: one scrolling list of real widget rows. Row 0 holds everything above the
// timeline (branches, labels, people, the description with its reactions, the checks and the
// merge and review actions), then one row per timeline entry, then the comment composer.

#include <QWidget>

#include <memory>

#include "markdown/view_options.h"
#include "workspace/github_pr_page/overview/overview.h"

namespace nubex::kit {
class WidgetList;
}

namespace nubex::workspace::github_pr_page {

class OverviewRowsDelegate;

// The widest the overview's column grows: its rows, and the placeholder shown while loading.
constexpr int OVERVIEW_COLUMN_MAX_WIDTH = 1100;

class OverviewWidget final : public QWidget {
    Q_OBJECT
  public:
    // `options` are the Markdown views' options (links, pictures through the safe loader).
    OverviewWidget(PrOverview& overview, markdown::MarkdownViewOptions options,
                   QWidget* parent = nullptr);
    ~OverviewWidget() override;

    kit::WidgetList* list() const { return list_; }
    // Every Markdown view of the rows, built now or later, takes `options`.
    void set_markdown_options(markdown::MarkdownViewOptions options);
    void sync();

  private:
    void apply_markdown_options();
    // Brings the row of the composer that was opened into view and gives it the keyboard
    // (its row may not have been built while it was out of view).
    void focus_composer(const QString& editor);
    int row_of_comment(std::uint64_t id, CommentKind kind) const;

    PrOverview& overview_;
    markdown::MarkdownViewOptions options_; // as given; the code previews are added
    std::unique_ptr<OverviewRowsDelegate> rows_;
    kit::WidgetList* list_;
    std::uint64_t shown_generation_ = 0;
    std::uint64_t shown_revision_ = 0;
    std::uint64_t shown_code_revision_ = 0;
};

} // namespace nubex::workspace::github_pr_page
