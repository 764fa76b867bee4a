/*
 * Keeps two lists of shared, constant rows: all repositories in the order they were handed in, and
 * the visible ones, which match the search and have the pinned ones in front. Changes of the
 * repositories, the search text or the pins end in `filter`, which rebuilds the visible list from
 * the full one, so an index taken before such a change may name another row afterwards. Painting,
 * tooltips and mouse handling look rows up by index in the visible list.
 */
#include "workspace/github_page/repository_list.h"

#include <algorithm>
#include <chrono>

#include <QLabel>
#include <QMouseEvent>

#include "core/text_case.h"
#include "framework/strings.h"
#include "ui/github_rows.h"
#include "workspace/github_page/pull_request_list.h"

namespace nubex::workspace::github_page {

namespace rows = ui::github_rows;

// Expects the query already in lower case; `filter` lowers it once per pass instead of once per
// row.
bool repository_matches_query(const api::GithubUserRepository& repo, std::string_view lower_query) {
    if (lower_query.empty()) return true;
    return text_case::lower_contains(repo.full_name, lower_query) ||
           (repo.description && text_case::lower_contains(*repo.description, lower_query));
}

// The names move from the vector into a set, so a name listed twice counts once. `avatars` is kept
// as a plain pointer and may be null.
GithubRepositoryListDelegate::GithubRepositoryListDelegate(std::vector<std::string> pinned,
                                                           PinWriter write_pin,
                                                           rows::AvatarImages* avatars)
    : write_pin_(std::move(write_pin)), avatars_(avatars),
      pinned_(std::make_move_iterator(pinned.begin()), std::make_move_iterator(pinned.end())) {}

void GithubRepositoryListDelegate::set_repositories(std::vector<RepositoryRef> repositories) {
    all_rows_.clear();
    all_rows_.reserve(repositories.size());
    for (auto& repo : repositories) {
        // Looked up before `repo` is moved into the row below, since the name is read through it.
        const bool pinned = pinned_.contains(repo->full_name);
        all_rows_.push_back(
            std::make_shared<const GithubRepositoryListRow>(GithubRepositoryListRow{std::move(repo), pinned}));
    }
    filter();
}

void GithubRepositoryListDelegate::clear_rows() {
    all_rows_.clear();
    filter();
}

void GithubRepositoryListDelegate::set_query(std::string query) {
    query_ = std::move(query);
    filter();
}

fw::Task<void> GithubRepositoryListDelegate::perform_search(const QString& query) {
    set_query(fw::to_std(query));
    return fw::ready_task();
}

void GithubRepositoryListDelegate::filter() {
    const std::string lower_query = text_case::to_lower(query_);
    rows_.clear();
    for (const auto& row : all_rows_)
        if (repository_matches_query(*row->repository, lower_query)) rows_.push_back(row);
    // Pinned first; within each part the backend's order stays.
    std::stable_partition(rows_.begin(), rows_.end(),
                          [](const RepositoryRowRef& row) { return row->pinned; });
    // There is no label until `render_empty` has run, and the pointer turns null when the label is
    // destroyed. The text is set again here because the search or the full list may have changed.
    if (empty_label_) empty_label_->setText(empty_text());
}

// Blames the search only when there was something to search: a query over zero repositories still
// gives "No repositories found".
QString GithubRepositoryListDelegate::empty_text() const {
    return !query_.empty() && !all_rows_.empty()
               ? QStringLiteral("No repositories match the search")
               : QStringLiteral("No repositories found");
}

void GithubRepositoryListDelegate::toggle_pin(const std::string& full_name) {
    // The set decides the direction, not a row, so a name without a row can be pinned or unpinned
    // too.
    const bool pin = !pinned_.contains(full_name);
    if (pin) pinned_.insert(full_name);
    else pinned_.erase(full_name);
    if (write_pin_) write_pin_(full_name, pin);
    // Rows are constant, so a changed one is replaced by a new row around the same repository;
    // whoever still holds the old row keeps seeing the old pin state.
    for (auto& row : all_rows_) {
        if (row->repository->full_name != full_name) continue;
        row = std::make_shared<const GithubRepositoryListRow>(GithubRepositoryListRow{row->repository, pin});
    }
    filter();
}

int GithubRepositoryListDelegate::item_height(int index) const {
    return index >= 0 && index < items_count() ? rows::REPOSITORY_ROW_HEIGHT : 0;
}

QRect GithubRepositoryListDelegate::pin_button_rect(const QRect& rect,
                                                    const api::GithubUserRepository& repo) {
    return rows::repository_row_layout(rect, repo.private_).pin;
}

void GithubRepositoryListDelegate::paint_item(QPainter& painter, const QRect& rect, int index,
                                              bool) const {
    paint_row(painter, rect, index, nullptr);
}

void GithubRepositoryListDelegate::paint_row(QPainter& painter, const QRect& rect, int index,
                                             rows::CutTexts* cut) const {
    if (index < 0 || index >= items_count()) return;
    const auto& row = *rows_[static_cast<std::size_t>(index)];
    rows::paint_repository_row(painter, rect, *row.repository, row.pinned, hovered_ == index,
                               std::chrono::system_clock::now(), avatars_, cut);
}

QString GithubRepositoryListDelegate::item_tooltip(int index, const QRect& rect,
                                                   const QPoint& pos) const {
    // Paints the row once more with a collector for shortened texts, then picks the one under
    // `pos`, so the tooltip follows the same layout as the painting.
    return rows::cut_text_at(
        pos, [&](QPainter& p, rows::CutTexts& cut) { paint_row(p, rect, index, &cut); });
}

bool GithubRepositoryListDelegate::item_mouse_event(int index, const QRect& rect, QMouseEvent& event) {
    // The press on a pin moves rows; the release that follows belongs to that press, whatever
    // row is under the pointer by then.
    if (event.type() == QEvent::MouseButtonRelease && pin_pressed_) {
        pin_pressed_ = false;
        return true;
    }
    if (index < 0 || index >= items_count()) return false;
    // A copy of the shared pointer, not a reference: `toggle_pin` takes the name by reference and
    // rebuilds the lists while it runs, and this copy keeps the row alive meanwhile.
    const RepositoryRowRef row = rows_[static_cast<std::size_t>(index)];
    if (!pin_button_rect(rect, *row->repository).contains(event.position().toPoint())) return false;
    // Moves over the pin are reported as not handled, unlike the other events there, which are
    // consumed even when they toggle nothing, such as a right click.
    if (event.type() == QEvent::MouseMove) return false;
    // The press toggles the pin and never reaches the row: no selection, no opening.
    if (event.type() == QEvent::MouseButtonPress && event.button() == Qt::LeftButton) {
        pin_pressed_ = true;
        toggle_pin(row->repository->full_name);
    }
    return true;
}

QWidget* GithubRepositoryListDelegate::render_empty(QWidget* parent) const {
    QWidget* box = render_home_list_empty(parent, QStringLiteral("icons/folder.svg"), empty_text());
    empty_label_ = box->findChild<QLabel*>(QStringLiteral("github-home-list-empty-text"));
    return box;
}

} // namespace nubex::workspace::github_page
