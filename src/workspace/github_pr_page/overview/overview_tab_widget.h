#pragma once

// The Overview tab's panel: the loading placeholder shaped like the loaded overview, the error
// of a failed details load, and the overview itself once the details are there. It also puts
// the merge and review triggers into the page's header and asks before another pull request
// replaces text typed on the Overview.

#include <QPointer>
#include <QWidget>

#include <optional>

#include "workspace/github_pr_page/github_pr_types.h"

class QHBoxLayout;
class QStackedWidget;

namespace nubex::kit {
class Dialog;
class Label;
} // namespace nubex::kit

namespace nubex::workspace::github_pr_page {

class GithubPrDetailsPage;
class OverviewWidget;

class OverviewTabWidget final : public QWidget {
    Q_OBJECT
  public:
    // The merge and review triggers join `header_actions`, the page header's right-hand group.
    OverviewTabWidget(GithubPrDetailsPage& page, QHBoxLayout* header_actions,
                      QWidget* parent = nullptr);

    // "loading", "error" or "overview".
    QString face() const;
    OverviewWidget* overview() const { return overview_; }
    // Gives the keyboard focus to the Overview's content: the list once the pull request is
    // shown, this panel (which hands it on) while it loads.
    void focus_content();

  private:
    void sync();
    void ask_to_leave();
    QWidget* build_loading();
    QWidget* build_error();

    GithubPrDetailsPage& page_;
    QStackedWidget* faces_;
    QWidget* loading_ = nullptr;
    QWidget* error_view_ = nullptr;
    kit::Label* error_ = nullptr;
    OverviewWidget* overview_ = nullptr;
    // The pull request the Markdown views' options were made for.
    std::optional<PrRef> options_ref_;
    // The "Discard unsent text?" question while it is up.
    QPointer<kit::Dialog> leave_dialog_;
};

} // namespace nubex::workspace::github_pr_page
