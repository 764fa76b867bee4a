#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "workspace/config/pull_request_tabs.h"

class QFrame;
class QVBoxLayout;

namespace nubex::workspace::github_page {

class GithubPage;

// The lines a card shows for a tab's filters: repositories, labels, "Author: ", "Assignee: "
// and "Reviewer: " values, the review state unless any, "Drafts hidden" when drafts are left
// out. Values are shown as stored.
std::vector<std::string> tab_summary_lines(const api::GithubPullRequestSearchFilters& filters);

// The "Manage tabs" view: one card per saved tab with its summary, Edit and Delete buttons and
// a drag handle, an end drop zone, and a header with "Add list". A card dragged by its handle
// and dropped on another card goes before it; dropped on the end zone it goes last. The drag
// runs inside the window, so it behaves the same on every platform and offscreen.
class ManageTabsView final : public QWidget {
    Q_OBJECT
public:
    explicit ManageTabsView(GithubPage& page, QWidget* parent = nullptr);
    ~ManageTabsView() override;

    // Builds the cards again from the page's saved tabs.
    void sync();
    // Gives the focus to the card at `index` (the last when past the end), or to the add
    // button without cards.
    void focus_card(std::size_t index);
    // The preview under the pointer while a tab is dragged, else null.
    QWidget* drag_preview() const { return preview_; }

Q_SIGNALS:
    void add_requested();
    void edit_requested(const GithubHomePullRequestTab& tab);
    void delete_requested(const GithubHomePullRequestTab& tab);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Drag {
        std::string id;
        QString name;
        QPoint offset; // where the handle was grabbed, inside the handle
    };
    // A drop target under a global position: a card's index, the tab count for the end zone.
    std::optional<std::size_t> target_at(const QPoint& global) const;
    void begin_drag(std::size_t index, const QPoint& offset);
    void move_drag(const QPoint& global);
    void finish_drag(const QPoint& global);
    void end_drag();
    void style_targets(std::optional<std::size_t> hovered);

    GithubPage& page_;
    QVBoxLayout* cards_ = nullptr;
    QWidget* list_ = nullptr;
    QWidget* empty_ = nullptr;
    std::vector<QFrame*> card_frames_;
    std::vector<std::string> card_ids_;
    QFrame* end_zone_ = nullptr;
    std::optional<Drag> drag_;
    QPointer<QWidget> preview_;
};

} // namespace nubex::workspace::github_page
