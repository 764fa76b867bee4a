/*
 * Keeps the pull requests and the search query, derives grouped rows from them, and lets the
 * shared row helpers measure and paint those rows. Setting items or a query stores the value and
 * then calls derive, the one place where rows are rebuilt, so the rows match both once a setter
 * returns. Indexes count group headers as well as pull requests. The empty state builder at the
 * end also serves the notifications inbox.
 */
#include "workspace/github_page/pull_request_list.h"

#include <chrono>

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "api/github_shared.h"
#include "core/text_case.h"
#include "framework/strings.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "ui/github_rows.h"

namespace nubex::workspace::github_page {

namespace rows = ui::github_rows;

std::string pull_request_group_key(const api::GithubPullRequest& pr) {
    return api::github_shared::format_owner_repo(pr.repository.owner, pr.repository.repo);
}

// `lower_query` must already be lower-cased, as derive does. The pull request's number is tried
// last, so a query that occurs in no text can still find it.
bool pull_request_matches_query(const api::GithubPullRequest& pr, std::string_view lower_query) {
    if (lower_query.empty()) return true;
    if (text_case::lower_contains(pr.title, lower_query) ||
        text_case::lower_contains(api::github_shared::author_display_name(pr.author.login),
                                  lower_query) ||
        text_case::lower_contains(pull_request_group_key(pr), lower_query))
        return true;
    return api::github_shared::number_matches_query(pr.number, lower_query);
}

// The pointer is only stored and handed on when painting, never deleted here, so the images must
// outlive the delegate. It may be null by default.
GithubPullRequestListDelegate::GithubPullRequestListDelegate(rows::AvatarImages* avatars)
    : avatars_(avatars) {}

void GithubPullRequestListDelegate::set_items(std::vector<PullRequestRef> items) {
    items_ = std::move(items);
    derive();
}

// The query is stored exactly as passed, spaces included.
void GithubPullRequestListDelegate::apply_search_query(std::string query) {
    query_ = std::move(query);
    derive();
}

fw::Task<void> GithubPullRequestListDelegate::perform_search(const QString& query) {
    apply_search_query(fw::to_std(query));
    return fw::ready_task();
}

void GithubPullRequestListDelegate::derive() {
    // Lower-cased once per derivation, not per item; the stored query keeps its case for query().
    const std::string lower_query = text_case::to_lower(query_);
    groups_.derive(
        items_, !query_.empty(), [](const PullRequestRef& pr) { return pull_request_group_key(*pr); },
        [&](const PullRequestRef& pr) { return pull_request_matches_query(*pr, lower_query); });
    // Keeps an empty body that is already shown in step with the query, for example when the first
    // items arrive but none match. The label pointer clears itself when the label is destroyed.
    if (empty_label_) empty_label_->setText(empty_text());
}

QString GithubPullRequestListDelegate::empty_text() const {
    return !query_.empty() && !items_.empty() ? QStringLiteral("No pull requests match the search")
                                              : QStringLiteral("No pull request found");
}

void GithubPullRequestListDelegate::confirm(bool) {
    // The sign is checked before the cast, since -1 would become a huge unsigned index.
    if (selected_ && *selected_ >= 0) (void)groups_.toggle(static_cast<std::size_t>(*selected_));
}

int GithubPullRequestListDelegate::item_height(int index) const {
    if (index < 0 || index >= items_count()) return 0;
    const Row& row = groups_.rows()[static_cast<std::size_t>(index)];
    if (row.is_header) return rows::GROUP_HEADER_HEIGHT;
    // The height depends on the pull request itself, so it has to be asked for again when the
    // items change.
    return rows::pull_request_row_height(*row.item);
}

void GithubPullRequestListDelegate::paint_item(QPainter& painter, const QRect& rect, int index,
                                               bool) const {
    paint_row(painter, rect, index, nullptr);
}

void GithubPullRequestListDelegate::paint_row(QPainter& painter, const QRect& rect, int index,
                                              rows::CutTexts* cut) const {
    if (index < 0 || index >= items_count()) return;
    const Row& row = groups_.rows()[static_cast<std::size_t>(index)];
    if (row.is_header) {
        rows::paint_group_header(painter, rect, fw::to_qstring(row.key), row.collapsed, cut);
        return;
    }
    // The repository is left out because the group's header already names it. The current time is
    // read on each paint, so relative ages move on only when the row is repainted.
    rows::paint_pull_request_row(painter, rect, *row.item,
                                 {.show_repository = false, .show_author = true},
                                 std::chrono::system_clock::now(), avatars_, cut);
}

QString GithubPullRequestListDelegate::item_tooltip(int index, const QRect& rect,
                                                    const QPoint& pos) const {
    // Runs the row's painting again with a collector, so the tooltip looks for cut texts where the
    // row really puts them.
    return rows::cut_text_at(
        pos, [&](QPainter& p, rows::CutTexts& cut) { paint_row(p, rect, index, &cut); });
}

QWidget* GithubPullRequestListDelegate::render_empty(QWidget* parent) const {
    QWidget* box = render_home_list_empty(parent, QStringLiteral("icons/inbox.svg"), empty_text());
    // The label stays owned by the box; only a guarded pointer is kept, for derive to update.
    empty_label_ = box->findChild<QLabel*>(QStringLiteral("github-home-list-empty-text"));
    return box;
}

// The box belongs to `parent`, and the icon and label to the box, so the caller frees nothing.
QWidget* render_home_list_empty(QWidget* parent, const QString& icon_path, const QString& text) {
    const auto& theme = kit::theme();
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("github-home-list-empty"));
    auto* column = new QVBoxLayout(box);
    column->setSpacing(theme.rem_px(0.5));
    // Equal stretches here and at the end keep the icon and text centred vertically.
    column->addStretch(1);
    auto* icon = new kit::Icon(icon_path, box);
    icon->set_icon_size(theme.rem_px(1.5));
    icon->set_color_role(&kit::ThemeColors::muted_foreground);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* label = new kit::Label(text, box);
    // Both list delegates look the label up by this name, so a change here must be made in their
    // render_empty too.
    label->setObjectName(QStringLiteral("github-home-list-empty-text"));
    label->set_color_role(&kit::ThemeColors::muted_foreground);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

} // namespace nubex::workspace::github_page
