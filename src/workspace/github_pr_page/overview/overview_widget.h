#pragma once

// The Overview tab: one scrolling list of real widget rows. Row 0 holds everything above the
// timeline (branches, labels, people, the description with its reactions, the checks and the
// merge and review actions), then one row per timeline entry, then the comment composer.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "kit/widget_list.h"
#include "markdown/view_options.h"
#include "workspace/github_pr_page/overview/overview.h"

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
    // Where the list stands, by row keys that hold for the pull request whatever it is loaded
    // as (a Back stop keeps it): `report_place` hears every move of the list, and when the
    // Overview is re-pointed `return_place` may give the place to go back to, taken once the
    // row is there. The user scrolling first, or a timeline loaded without the row, drops it.
    // Places are reported with the pull request the rows belong to, which the Overview may
    // already have left.
    void set_place_memory(
        std::function<void(const PrRef&, const kit::WidgetList::Place&)> report_place,
        std::function<std::optional<kit::WidgetList::Place>()> return_place);
    // Every Markdown view of the rows, built now or later, takes `options`.
    void set_markdown_options(markdown::MarkdownViewOptions options);
    void sync();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void apply_markdown_options();
    void report_place();
    // Goes to the place waiting to be returned to once its row is there; a `loaded` timeline
    // without it ends the wait.
    void return_to_place(bool loaded);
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
    std::function<void(const PrRef&, const kit::WidgetList::Place&)> report_place_;
    // The pull request of the rows on show.
    std::optional<PrRef> shown_ref_;
    std::function<std::optional<kit::WidgetList::Place>()> return_place_;
    std::optional<kit::WidgetList::Place> waiting_place_;
};

} // namespace nubex::workspace::github_pr_page
